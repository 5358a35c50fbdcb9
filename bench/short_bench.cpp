// A whole short-connection send of a Get with a Set twin (post, display
// conversion, Set request built) against the device simulator on 127.0.0.1,
// beside a bare libcurl POST of the same request with the same options, in
// the same run. The send should cost at most 1.5 times the bare post.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "devsim/DeviceSimulator.h"
#include "tests/support/HeadlessDialogView.h"
#include "app/ZQR_KalvorDlg.h"
#include "app/resource.h"

namespace {

// The simulator is started with these credentials and the dialog and the bare post are given the
// same ones, so every side authenticates against one account.
const char kUser[] = "admin";
const char kPassword[] = "bench-pw";

// The simulator and a dialog with GetImageConfig chosen, shared by both benchmarks.
struct Setup {
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<kalvor::HeadlessDialogView> view;
    // The view keeps a raw pointer to this dialog as its sink, so the destructor detaches the sink
    // and resets the dialog before the view.
    std::unique_ptr<CZQR_KalvorDlg> dlg;
    // Set only at the end of the constructor, and only when the dialog's current interface came
    // out as GetImageConfig/1; every early return leaves it false, and each benchmark then skips.
    bool ok = false;

    Setup()
    {
        // Settings and log of a folder of our own, never the user's.
        char pattern[] = "/tmp/kalvor-bench-XXXXXX";
        // On failure root stays empty, so the destructor removes nothing.
        if (!mkdtemp(pattern)) return;
        root = pattern;
        // Set before the dialog is created below, so the config home it sees is the scratch
        // folder; the destructor clears root/ZQR under it.
        setenv("XDG_CONFIG_HOME", pattern, 1);

        devsim::SimulatorOptions options;
        options.user = kUser;
        options.password = kPassword;
        options.auth = devsim::AuthScheme::Basic;
        options.enableLong = false;
        sim = std::make_unique<devsim::DeviceSimulator>(options);
        // If the simulator does not start, the dialog is never built and ok stays false.
        if (!sim->Start()) return;

        view = std::make_unique<kalvor::HeadlessDialogView>();
        dlg = std::make_unique<CZQR_KalvorDlg>(*view);
        view->SetSink(dlg.get());
        // Called before any field is filled; the module combo and interface list are read by item
        // text only after it.
        dlg->OnInitDialog();
        view->SetText(IDC_EDIT_IP, "127.0.0.1");
        view->SetText(IDC_EDIT_USER, kUser);
        view->SetText(IDC_EDIT_PASSWORD, kPassword);
        view->SetText(IDC_EDIT_SHORTPORT, CString(std::to_string(sim->HttpPort())));
        const std::vector<CString> modules = view->ComboGetItems(IDC_COMBO_MODULES);
        // Matching by text, not by index; if no item matches, nothing is selected and the
        // currentInterface check below leaves ok false.
        for (size_t i = 0; i < modules.size(); ++i)
            if (modules[i] == "Image") view->SelectCombo(IDC_COMBO_MODULES, static_cast<int>(i));
        const std::vector<CString> items = view->ListGetItems(IDC_LIST_INTERFACE);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == "GetImageConfig") view->ClickListItem(IDC_LIST_INTERFACE, static_cast<int>(i));
        // Confirms that the list click took effect: the selected interface must carry the /1
        // suffix.
        ok = dlg->currentInterface == "GetImageConfig/1";
    }
    ~Setup()
    {
        // Called while the view still holds the dialog as its sink.
        if (dlg) dlg->OnDestroy();
        // The sink pointer is dropped before the dialog it points at is destroyed.
        if (view) view->SetSink(nullptr);
        dlg.reset();
        view.reset();
        if (sim) sim->Stop();
        // The scratch folder holds only the settings folder and its files.
        if (!root.empty()) {
            const std::string settings = root + "/ZQR";
            if (DIR* dir = opendir(settings.c_str())) {
                while (dirent* entry = readdir(dir))
                    if (entry->d_name[0] != '.') unlink((settings + "/" + entry->d_name).c_str());
                closedir(dir);
            }
            rmdir(settings.c_str());
            rmdir(root.c_str());
        }
    }
    std::string root;
};

Setup& Shared()
{
    // A function-local static, built on the first call by whichever benchmark runs first, shared
    // by all three, and destroyed at program exit.
    static Setup setup;
    return setup;
}

void BM_ShortConnectSend(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError("simulator or dialog not ready");
        return;
    }
    for (auto _ : state) {
        s.dlg->ShortConnectSend();
        // An empty Set request pane after a send counts as a failed round.
        if (s.view->GetText(IDC_EDIT_SET_REQUEST).IsEmpty()) {
            state.SkipWithError("no Set request prepared");
            break;
        }
    }
}
// Wall-clock time, so time spent waiting on the socket and the simulator is counted.
BENCHMARK(BM_ShortConnectSend)->UseRealTime();

// libcurl write callback: returning size * count tells libcurl that every byte was taken; any
// other value aborts the transfer.
size_t Collect(const char* data, size_t size, size_t count, std::string* answer)
{
    answer->append(data, size * count);
    return size * count;
}

// The same request as the send makes: a fresh handle, the same options.
bool BarePost(const std::string& url, const std::string& credentials, const std::string& body, std::string& answer)
{
    answer.clear();
    CURL* curl = curl_easy_init();
    // The list must stay alive until curl_easy_perform returns; it is freed only afterwards.
    curl_slist* headers = curl_slist_append(nullptr, "Content-type:text/plain; charset=UTF-8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
    // Both schemes are allowed, so libcurl answers whichever one the server asks for.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy this buffer, so body must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // An explicit size, so an empty body posts zero bytes and no terminator is needed.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // Together with the next option: the transfer is aborted if it stays below 1 byte per second
    // for 60 seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // A transfer that succeeds but returns no bytes is still a failure.
    return result == CURLE_OK && !answer.empty();
}

void BM_BareCurlPost(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError("simulator or dialog not ready");
        return;
    }
    const std::string url = s.sim->HttpUrl("GetImageConfig/1");
    const std::string credentials = std::string(kUser) + ":" + kPassword;
    std::string answer;
    for (auto _ : state) {
        // Posts an empty body; BM_SendVersusBarePost instead takes the body from the request pane.
        if (!BarePost(url, credentials, std::string(), answer)) {
            state.SkipWithError("bare post failed");
            break;
        }
        benchmark::DoNotOptimize(answer.data());
    }
}
BENCHMARK(BM_BareCurlPost)->UseRealTime();

// Takes a copy, because nth_element reorders it. For an even count this returns the upper middle:
// {3, 1, 4, 2} gives index 2, the value 3. An empty vector gives 0.
double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The two in turn (which one goes first alternates), so that both meet the
// same load of the machine, after one warm-up call each; the medians and their
// ratio are reported (goal: send / bare <= 1.5).
void BM_SendVersusBarePost(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError("simulator or dialog not ready");
        return;
    }
    const std::string url = s.sim->HttpUrl("GetImageConfig/1");
    const std::string credentials = std::string(kUser) + ":" + kPassword;
    // The body the send posts: the request pane's text after its blank line.
    const std::string pane = s.view->GetText(IDC_EDIT_REQUEST).str();
    const size_t blank = pane.find("\r\n\r\n");
    // Example: a pane "POST /x\r\nA: b\r\n\r\n<x/>" yields the body "<x/>"; with no blank line the
    // body is empty.
    const std::string body = blank == std::string::npos ? std::string() : pane.substr(blank + 4);
    std::string answer;
    std::vector<double> send, bare;
    using Clock = std::chrono::steady_clock;
    auto timeSend = [&] {
        const Clock::time_point t0 = Clock::now();
        s.dlg->ShortConnectSend();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        // -1 marks failure, so the caller tests for a negative value instead of a second flag.
        return s.view->GetText(IDC_EDIT_SET_REQUEST).IsEmpty() ? -1.0 : us;
    };
    auto timeBare = [&] {
        const Clock::time_point t0 = Clock::now();
        const bool ok = BarePost(url, credentials, body, answer);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        // The bare post must also read back exactly what the simulator currently answers for this
        // interface.
        return ok && answer == s.sim->CurrentAnswer("GetImageConfig/1") ? us : -1.0;
    };
    // Warm-up: one untimed call of each side, not recorded in the medians.
    if (timeSend() < 0 || timeBare() < 0) {
        state.SkipWithError("a post failed");
        return;
    }
    bool sendFirst = true;
    for (auto _ : state) {
        double a = sendFirst ? timeSend() : 0;
        const double b = timeBare();
        if (!sendFirst) a = timeSend();
        sendFirst = !sendFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError("a post failed");
            break;
        }
        send.push_back(a);
        bare.push_back(b);
        // Manual time is given in seconds, so the sum of both microsecond timings is divided by
        // 1e6.
        state.SetIterationTime((a + b) / 1e6);
    }
    const double sendMedian = Median(send), bareMedian = Median(bare);
    state.counters["send_us"] = sendMedian;
    state.counters["bare_us"] = bareMedian;
    // 0 when the bare median is 0, for example when no round was recorded.
    state.counters["ratio"] = bareMedian > 0 ? sendMedian / bareMedian : 0;
    if (send.size() >= 5) {   // one line per run: the benchmark runs this once, 200 rounds
        std::printf("# short_send: send %.1f us, bare libcurl post %.1f us (medians of %zu)\n", sendMedian,
                    bareMedian, send.size());
        std::printf("RATIO short_send %.3f goal<=1.5\n", bareMedian > 0 ? sendMedian / bareMedian : 0);
        std::fflush(stdout);
    }
}
// Manual time with a fixed count, so the medians above are always taken over up to 200 rounds.
BENCHMARK(BM_SendVersusBarePost)->UseManualTime()->Iterations(200);

}  // namespace
