// The long connection's receiver against the device simulator on loopback:
// pushed events, each with three 100 KB pictures that are decoded and saved.
//
//   BM_LongEventThroughput: events per second when the device pushes them as
//     fast as it can (items_per_second). Goal: at least 200 events/s.
//   BM_LongEventDelay: one event at a time, the delay from the device's write
//     to the last of its three picture files being written (closed), median
//     and 99th percentile in milliseconds. Goal: median under 5 ms.
//
// Picture files are watched with inotify, so the clock stops when the file
// is closed, not when a poll happens to notice it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DeviceSimulator.h"
#include "HeadlessDialogView.h"
#include "ZQR_KalvorDlg.h"
#include "resource.h"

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

        watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || inotify_add_watch(watch, pictures.c_str(), IN_CLOSE_WRITE) < 0) {
            error = "inotify unavailable";
            return false;
        }

        devsim::SimulatorOptions options;
        options.enableHttp = false;
        options.password = "bench-password";
        sim = std::make_unique<devsim::DeviceSimulator>(options);
        if (!sim->Start(&error)) return false;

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

    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<kalvor::HeadlessDialogView> view;
    std::unique_ptr<CZQR_KalvorDlg> dlg;
    std::string root, pictures;
    int watch = -1;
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

}  // namespace
