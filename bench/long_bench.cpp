// The long connection's receiver against the device simulator on loopback:
// pushed events, each with three 100 KB pictures that are decoded and saved.
//
//   BM_LongEventThroughput: events per second when the device pushes them as
//     fast as it can (items_per_second). Goal: at least 200 events/s.
//   BM_LongEventDelay: one event at a time, the delay from the device's write
//     to the last of its three picture files being written (closed), median
//     and 99th percentile in milliseconds. Goal: median under 5 ms.
//   BM_LongVersusBareReceiver: the same two measures side by side with a bare
//     receiver (recv, Content-Length framing, Base64 decode, fwrite) on a
//     simulator of its own, interleaved. Goals: at least 0.8 of its events
//     per second, a median delay at most 1.3 times its own.
//
// Picture files are watched with inotify, so the clock stops when the file
// is closed, not when a poll happens to notice it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devsim/DeviceSimulator.h"
#include "BarePictures.h"
#include "platform/ModuleFileName.h"
#include "tests/support/HeadlessDialogView.h"
#include "RatioReport.h"
#include "app/ZQR_KalvorDlg.h"
#include "app/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPictureBytes = 100 * 1024;
const char kType[] = "VFD_MATCH";   // three pictures per event

void EmptyFolder(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
}

// Waits on an inotify descriptor until count files have been closed after
// writing; false when they do not come within the limit.
bool WaitForClosedFiles(int watch, int count, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    alignas(inotify_event) char buffer[64 * 1024];
    while (count > 0) {
        ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0) {
            long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd entry{watch, POLLIN, 0};
            poll(&entry, 1, static_cast<int>(left));
            continue;
        }
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if (event->mask & IN_CLOSE_WRITE) --count;
            p += sizeof(inotify_event) + event->len;
        }
    }
    return true;
}

// Watches folder for files closed after writing and starts a simulator of the
// long connection only.
bool WatchAndStart(const std::string& folder, int& watch, std::unique_ptr<devsim::DeviceSimulator>& sim,
                   std::string& error)
{
    watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) {
        error = "inotify unavailable";
        return false;
    }
    devsim::SimulatorOptions options;
    options.enableHttp = false;
    options.password = "bench-password";
    sim = std::make_unique<devsim::DeviceSimulator>(options);
    return sim->Start(&error);
}

// A dialog connected to a simulator, in a scratch folder, with the event
// type's picture folder watched.
class Rig {
public:
    bool Start(std::string& error)
    {
        char pattern[] = "/tmp/kalvor-long-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no scratch folder";
            return false;
        }
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);   // settings and log stay in the scratch folder
        SetModulePathForTesting(CString(root));
        pictures = root + "/pic/" + kType;
        mkdir((root + "/pic").c_str(), 0700);
        mkdir(pictures.c_str(), 0700);

        if (!WatchAndStart(pictures, watch, sim, error)) return false;

        view = std::make_unique<kalvor::HeadlessDialogView>();
        dlg = std::make_unique<CZQR_KalvorDlg>(*view);
        view->SetSink(dlg.get());
        dlg->OnInitDialog();
        view->SetText(IDC_EDIT_LONGPORT, CString(std::to_string(sim->LongPort())));
        view->SetText(IDC_EDIT_IP, "127.0.0.1");
        view->SetText(IDC_EDIT_USER, "admin");
        view->SetText(IDC_EDIT_PASSWORD, "bench-password");
        dlg->OnBnClickedButtonStartconnect();
        if (dlg->connected != 1 || !sim->WaitForLongClient(std::chrono::seconds(5))) {
            error = "the long connection did not open";
            return false;
        }
        return true;
    }

    ~Rig()
    {
        if (dlg) dlg->OnDestroy();
        if (view) view->SetSink(nullptr);
        dlg.reset();
        view.reset();
        if (sim) sim->Stop();
        if (watch >= 0) close(watch);
        if (!root.empty()) {
            EmptyFolder(pictures);
            rmdir(pictures.c_str());
            rmdir((root + "/pic").c_str());
            EmptyFolder(root + "/ZQR");
            rmdir((root + "/ZQR").c_str());
            rmdir(root.c_str());
        }
        SetModulePathForTesting(CString());
    }

    // Waits until count picture files have been closed after writing; false
    // when they do not come within the limit.
    bool WaitForWrittenFiles(int count, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return WaitForClosedFiles(watch, count, limit);
    }

    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<kalvor::HeadlessDialogView> view;
    std::unique_ptr<CZQR_KalvorDlg> dlg;
    std::string root, pictures;
    int watch = -1;
};

// The bare receiver: what any receiver of these events has to do and nothing
// more. One blocking socket on a simulator of its own; messages framed by
// their Content-Length; the Base64 of every picture (the CDATA of the
// elements whose names end in "Base64Data") decoded and written to a file.
class BareReceiver {
public:
    ~BareReceiver()
    {
        if (socketFd >= 0) shutdown(socketFd, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        if (socketFd >= 0) close(socketFd);
        if (sim) sim->Stop();
        if (watch >= 0) close(watch);
        if (!folder.empty()) {
            EmptyFolder(folder);
            rmdir(folder.c_str());
        }
    }

    bool Start(const std::string& root, std::string& error)
    {
        folder = root + "/bare";
        mkdir(folder.c_str(), 0700);
        if (!WatchAndStart(folder, watch, sim, error)) return false;
        socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(sim->LongPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socketFd < 0 || connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            !sim->WaitForLongClient(std::chrono::seconds(5))) {
            error = "the bare receiver did not connect";
            return false;
        }
        thread = std::thread([this] { Run(); });
        return true;
    }

    bool WaitForWrittenFiles(int count) { return WaitForClosedFiles(watch, count, std::chrono::seconds(30)); }

    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::string folder;

private:
    void Run()
    {
        std::vector<char> block(1 << 20);
        std::string pending;
        for (;;) {
            const ssize_t n = recv(socketFd, block.data(), block.size(), 0);
            if (n <= 0) return;
            pending.append(block.data(), static_cast<size_t>(n));
            size_t used = 0;
            for (;;) {
                const size_t headerEnd = pending.find("\r\n\r\n", used);
                if (headerEnd == std::string::npos) break;
                const size_t field = pending.find("Content-Length:", used);
                if (field == std::string::npos || field > headerEnd) return;
                const size_t bodyLength = std::strtoul(pending.c_str() + field + 15, nullptr, 10);
                const size_t body = headerEnd + 4;
                if (pending.size() - body < bodyLength) break;
                bench::SaveBarePictures(pending.data() + body, bodyLength, folder, saved);
                used = body + bodyLength;
            }
            pending.erase(0, used);
        }
    }

    int socketFd = -1;
    int watch = -1;
    std::thread thread;
    unsigned long saved = 0;
};

std::string EventMessage(int sequence)
{
    devsim::EventShape shape;
    shape.type = kType;
    shape.pictureBytes = kPictureBytes;
    shape.sequence = sequence;
    return devsim::DeviceSimulator::BuildEventMessage(shape);
}

void BM_LongEventThroughput(benchmark::State& state)
{
    const int eventsPerRound = static_cast<int>(state.range(0));
    Rig rig;
    std::string error;
    if (!rig.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // One round: the device writes all its events in one go.
    std::string burst;
    for (int i = 1; i <= eventsPerRound; ++i) burst += EventMessage(i);

    for (auto _ : state) {
        if (!rig.sim->PushRaw(burst) || !rig.WaitForWrittenFiles(3 * eventsPerRound)) {
            state.SkipWithError("the events were not all saved");
            break;
        }
        state.PauseTiming();
        EmptyFolder(rig.pictures);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * eventsPerRound);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(burst.size()));
    state.counters["event_bytes"] = static_cast<double>(burst.size() / eventsPerRound);
}
BENCHMARK(BM_LongEventThroughput)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LongEventDelay(benchmark::State& state)
{
    Rig rig;
    std::string error;
    if (!rig.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string message = EventMessage(1);
    std::vector<double> delaysMs;
    int sinceCleanup = 0;
    for (auto _ : state) {
        const Clock::time_point sent = Clock::now();
        if (!rig.sim->PushRaw(message) || !rig.WaitForWrittenFiles(3)) {
            state.SkipWithError("the event was not saved");
            break;
        }
        delaysMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (++sinceCleanup == 100) {
            state.PauseTiming();
            EmptyFolder(rig.pictures);
            sinceCleanup = 0;
            state.ResumeTiming();
        }
    }
    if (delaysMs.empty()) return;
    std::sort(delaysMs.begin(), delaysMs.end());
    auto percentile = [&](double p) {
        size_t index = static_cast<size_t>(p * static_cast<double>(delaysMs.size() - 1) + 0.5);
        return delaysMs[std::min(index, delaysMs.size() - 1)];
    };
    state.counters["median_ms"] = percentile(0.5);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["max_ms"] = delaysMs.back();
}
BENCHMARK(BM_LongEventDelay)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Events per second and delays of the dialog's receiver and of the bare one,
// in turn, on the same machine load.
void BM_LongVersusBareReceiver(benchmark::State& state)
{
    Rig rig;
    std::string error;
    if (!rig.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareReceiver bare;
    if (!bare.Start(rig.root, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int eventsPerRound = 30;
    std::string burst;
    for (int i = 1; i <= eventsPerRound; ++i) burst += EventMessage(i);
    const std::string single = EventMessage(1);

    // One timed run: the device writes, the clock stops when the last picture file is closed.
    auto timed = [&](devsim::DeviceSimulator& sim, const std::string& bytes, int files, auto&& wait) {
        const Clock::time_point sent = Clock::now();
        if (!sim.PushRaw(bytes) || !wait(files)) return -1.0;
        return std::chrono::duration<double>(Clock::now() - sent).count();
    };
    auto ours = [&](const std::string& bytes, int files) {
        return timed(*rig.sim, bytes, files, [&](int n) { return rig.WaitForWrittenFiles(n); });
    };
    auto theirs = [&](const std::string& bytes, int files) {
        return timed(*bare.sim, bytes, files, [&](int n) { return bare.WaitForWrittenFiles(n); });
    };
    // Both sides once, in turn (which one first alternates); false when one failed.
    auto pair = [&](const std::string& bytes, int files, bool oursFirst, double& a, double& b) {
        if (oursFirst) a = ours(bytes, files);
        b = theirs(bytes, files);
        if (!oursFirst) a = ours(bytes, files);
        return a > 0 && b > 0;
    };

    // The machine is shared: each round's two runs meet about the same load,
    // so the ratio is the median of the rounds' own ratios.
    std::vector<double> ourRates, bareRates, rateRatios, ourDelays, bareDelays;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (!pair(burst, 3 * eventsPerRound, true, a, b)) {   // warm: buffers, tables, folders
            state.SkipWithError("the events were not all saved");
            return;
        }
        // Both saved the same pictures.
        const std::string jpeg = devsim::DeviceSimulator::Jpeg(kPictureBytes);
        int files = 0, bareFiles = 0;
        if (!bench::FolderHoldsOnly(rig.pictures, jpeg, files) ||
            !bench::FolderHoldsOnly(bare.folder, jpeg, bareFiles) || files != bareFiles) {
            state.SkipWithError("the two receivers did not save the same pictures");
            return;
        }
        // Rounds are short (tens of milliseconds), so a thread woken late
        // moves one round's ratio a lot: many rounds keep the median steady.
        for (int round = 0; round < 41; ++round) {
            EmptyFolder(rig.pictures);
            EmptyFolder(bare.folder);
            if (!pair(burst, 3 * eventsPerRound, round % 2 == 0, a, b)) {
                state.SkipWithError("the events were not all saved");
                return;
            }
            ourRates.push_back(eventsPerRound / a);
            bareRates.push_back(eventsPerRound / b);
            rateRatios.push_back(b / a);
        }
        for (int event = 0; event < 300; ++event) {
            if (event % 50 == 0) {
                EmptyFolder(rig.pictures);
                EmptyFolder(bare.folder);
            }
            if (!pair(single, 3, event % 2 == 0, a, b)) {
                state.SkipWithError("an event was not saved");
                return;
            }
            ourDelays.push_back(a * 1e3);
            bareDelays.push_back(b * 1e3);
        }
    }
    const double ourRate = bench::Median(ourRates), bareRate = bench::Median(bareRates);
    const double ourDelay = bench::Median(ourDelays), bareDelay = bench::Median(bareDelays);
    state.counters["events_per_s"] = ourRate;
    state.counters["bare_events_per_s"] = bareRate;
    state.counters["median_ms"] = ourDelay;
    state.counters["bare_median_ms"] = bareDelay;
    std::printf("# long_events_per_s: receiver %.1f/s, bare receiver %.1f/s (medians of %zu rounds of %d events)\n",
                ourRate, bareRate, ourRates.size(), eventsPerRound);
    bench::PrintRatio("long_events_per_s", bench::Median(rateRatios), ">=", 0.8);
    std::printf("# long_median_delay: receiver %.3f ms, bare receiver %.3f ms (medians of %zu events)\n", ourDelay,
                bareDelay, ourDelays.size());
    bench::PrintRatio("long_median_delay", ourDelay / bareDelay, "<=", 1.3);
}
BENCHMARK(BM_LongVersusBareReceiver)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
