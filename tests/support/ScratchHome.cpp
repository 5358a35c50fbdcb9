// Linked into every test executable: before main, the process gets fresh,
// empty per-user folders (settings, log, data, cache), removed again at exit,
// so that no test reads or writes the files of the person running it.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchHome {
public:
    ScratchHome()
    {
        char pattern[] = "/tmp/kalvor-test-home-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder_ = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(name, (folder_ + "/" + name).c_str(), 1);
    }
    ~ScratchHome()
    {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

const ScratchHome scratchHome;

}  // namespace
