#include "ShellFolders.h"

#include "Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string GetLocalAppDataFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory convention says.
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
        home = env;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    return PathCombineA(home, ".config");
}

std::string GetProgramUserFolder()
{
    const std::string base = GetLocalAppDataFolder();
    if (base.empty()) return std::string();
    const std::string folder = PathCombineA(base, "ZQR");
    // The result is not looked at: a folder that cannot be made shows up as a
    // failed write later, exactly as a missing folder does.
    CreateDirectoryTree(folder, 0700);
    return folder;
}
