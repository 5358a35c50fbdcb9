// Handling of a pushed event with three pictures of 200 KB (XML read, Base64
// decoded, three files written), in MB/s of event text. Goal: 500 MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DeviceSimulator.h"
#include "HeadlessDialogView.h"
#include "ZQR_KalvorDlg.h"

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
    SetModulePathForTesting(CString());
}
BENCHMARK_CAPTURE(BM_HandleEventXml, face_match, "VFD_MATCH")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HandleEventXml, source_and_targets, "PEDESTRIAN")->Unit(benchmark::kMicrosecond);

}  // namespace
