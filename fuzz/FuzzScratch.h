// A scratch folder for one fuzz run: HOME and the per-user folders (settings,
// log) point into it, targets that read files write their inputs there, and
// it is removed when the run ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kalvor_fuzz {

inline std::string& ScratchFolderPath()
{
    static std::string path;
    return path;
}

// Call once, from LLVMFuzzerInitialize.
inline void MakeScratchFolder()
{
    // Under KALVOR_FUZZ_SCRATCH when set (tools/run-fuzz.sh removes that
    // after the run, also what a crashed target left), else in memory where
    // the system has a folder for that: files that targets save are synced,
    // and on a disk that costs more than the rest of an input's run.
    std::string folder;
    const char* parent = std::getenv("KALVOR_FUZZ_SCRATCH");
    for (const char* place : {parent, "/dev/shm", "/tmp"}) {
        if (!place || !*place) continue;
        std::string pattern = std::string(place) + "/kalvor-fuzz-XXXXXX";
        if (mkdtemp(&pattern[0])) {
            folder = pattern;
            break;
        }
    }
    if (folder.empty()) {
        std::perror("fuzz: no scratch folder");
        std::abort();
    }
    ScratchFolderPath() = folder;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(name, folder.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(ScratchFolderPath(), ignored);
    });
}

inline std::string ScratchFile(const std::string& name) { return ScratchFolderPath() + "/" + name; }

// Writes bytes to a file of the scratch folder, replacing it.
inline void WriteScratchFile(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(bytes, 1, size, file) != size) std::abort();
    std::fclose(file);
}

// The input cut at its first count - 1 "\n%%\n" marks into count parts
// (missing parts are empty).
inline std::vector<std::string> SplitAtMarks(const std::string& input, int count)
{
    std::vector<std::string> parts(static_cast<size_t>(count));
    size_t at = 0;
    for (int i = 0; i < count; ++i)
    {
        const size_t mark = i + 1 < count ? input.find("\n%%\n", at) : std::string::npos;
        parts[static_cast<size_t>(i)] = input.substr(at, mark == std::string::npos ? std::string::npos : mark - at);
        if (mark == std::string::npos)
            break;
        at = mark + 4;
    }
    return parts;
}

inline void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace kalvor_fuzz
