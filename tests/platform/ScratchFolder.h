// A temporary folder for one test, removed with everything in it afterwards,
// plus small file helpers.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kalvortest {

// Owns one folder made by mkdtemp under the temp directory. When creation fails, Path stays empty,
// and the destructor then removes nothing.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalvor-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) {
            // Owner permissions are added first so that a test which took them away does not stop
            // remove_all from entering the folder. Errors go to an error_code, so destruction does
            // not throw.
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Joins with a plain slash and returns a std::string, which the tests pass straight to C calls
    // through c_str.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline unsigned FileMode(const std::string& path)
{
    struct stat st;
    // Returns the permission bits together with setuid, setgid and sticky, or 0 when stat fails.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Records whether the variable existed and its old text. A null value unsets the variable for
    // the scope, and the destructor restores either the old text or its absence.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            hadOld_ = true;
            old_ = old;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (hadOld_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace kalvortest
