// Handling of a pushed event with three pictures of 200 KB (XML read, Base64
// decoded, three files written), in MB/s of event text. Goal: 500 MB/s.
// BM_HandleEventVersusBare puts it beside the least any receiver must do with
// the same event (bench::SaveBarePictures), in turn: at most 1.25 times its
// time, what a receiver at 0.8 of a bare receiver's events per second leaves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BarePictures.h"
#include "platform/ModuleFileName.h"
#include "devsim/DeviceSimulator.h"
#include "RatioReport.h"
#include "tests/support/HeadlessDialogView.h"
#include "app/ZQR_KalvorDlg.h"

namespace {

// Removes the files of one folder (the picture folder of one event type).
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

void BM_HandleEventXml(benchmark::State& state, const char* type)
{
    char pattern[] = "/tmp/kalvor-events-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);   // the log goes there, not to the user's folder
    SetModulePathForTesting(CString(root));

    devsim::EventShape shape;
    shape.type = type;
    shape.pictureBytes = 200 * 1024;
    shape.targetCount = 2;
    const std::string xml = devsim::DeviceSimulator::BuildEventXml(shape);

    kalvor::HeadlessDialogView view;
    CZQR_KalvorDlg dlg(view);
    const std::string folder = root + "/pic/" + type;
    for (auto _ : state) {
        dlg.HandleEventXml(xml.c_str(), static_cast<int>(xml.size()));
        state.PauseTiming();
        EmptyFolder(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
    state.counters["event_bytes"] = static_cast<double>(xml.size());

    rmdir(folder.c_str());
    rmdir((root + "/pic").c_str());
    EmptyFolder(root + "/ZQR");
    rmdir((root + "/ZQR").c_str());
    rmdir(root.c_str());
    SetModulePathForTesting(CString());
}
BENCHMARK_CAPTURE(BM_HandleEventXml, face_match, "VFD_MATCH")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HandleEventXml, source_and_targets, "PEDESTRIAN")->Unit(benchmark::kMicrosecond);

void BM_HandleEventVersusBare(benchmark::State& state)
{
    char pattern[] = "/tmp/kalvor-events-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    SetModulePathForTesting(CString(root));
    const std::string bareFolder = root + "/bare";
    mkdir(bareFolder.c_str(), 0700);

    devsim::EventShape shape;
    shape.type = "VFD_MATCH";
    shape.pictureBytes = 100 * 1024;
    const std::string xml = devsim::DeviceSimulator::BuildEventXml(shape);
    const std::string folder = root + "/pic/" + shape.type;
    kalvor::HeadlessDialogView view;
    CZQR_KalvorDlg dlg(view);
    unsigned long saved = 0;

    // Each timed run handles a few events; the folders are emptied between runs.
    const int kEvents = 10;
    const bench::Side ours{"HandleEventXml", [&] {
        for (int i = 0; i < kEvents; ++i) dlg.HandleEventXml(xml.c_str(), static_cast<int>(xml.size()));
    }};
    const std::vector<bench::Side> bare{{"bare pictures", [&] {
        for (int i = 0; i < kEvents; ++i) bench::SaveBarePictures(xml.data(), xml.size(), bareFolder, saved);
    }}};
    std::vector<double> mine, theirs;
    for (auto _ : state) {
        ours.run();
        bare[0].run();
        for (int round = 0; round < 11; ++round) {
            EmptyFolder(folder);
            EmptyFolder(bareFolder);
            const bench::Side* order[2] = {&ours, &bare[0]};
            if (round % 2) std::swap(order[0], order[1]);
            for (const bench::Side* side : order) {
                const double t0 = bench::ThreadCpuSeconds();
                side->run();
                const double s = (bench::ThreadCpuSeconds() - t0) / kEvents;
                (side == &ours ? mine : theirs).push_back(s);
            }
        }
    }
    // Both wrote the same pictures: three per event, the picture's bytes.
    const std::string jpeg = devsim::DeviceSimulator::Jpeg(shape.pictureBytes);
    int files = 0, bareFiles = 0;
    const bool same = bench::FolderHoldsOnly(folder, jpeg, files) && bench::FolderHoldsOnly(bareFolder, jpeg, bareFiles);
    EmptyFolder(folder);
    EmptyFolder(bareFolder);
    rmdir(folder.c_str());
    rmdir((root + "/pic").c_str());
    rmdir(bareFolder.c_str());
    EmptyFolder(root + "/ZQR");
    rmdir((root + "/ZQR").c_str());
    rmdir(root.c_str());
    SetModulePathForTesting(CString());
    if (!same || files != 3 * kEvents || bareFiles != 3 * kEvents) {
        state.SkipWithError("the two sides did not save the same pictures");
        return;
    }
    bench::Comparison c;
    c.ours = bench::Median(mine);
    c.alternatives = {bench::Median(theirs)};
    c.best = c.alternatives[0];
    c.ratio = c.ours / c.best;
    bench::PrintComparison("event_handling", ours, bare, c, 1.25);
}
BENCHMARK(BM_HandleEventVersusBare)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
