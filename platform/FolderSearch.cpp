#include "FolderSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace kalvor {
namespace {

enum class Wanted { Folders, Files };

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> List(const std::string& folder, Wanted wanted, const std::string& extension) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (const dirent* entry = readdir(dir)) {
        if (IsDotEntry(entry->d_name))
            continue;
        std::string name = entry->d_name;
        if (wanted == Wanted::Files && !EndsWith(name, extension))
            continue;
        // stat follows symbolic links; an entry that cannot be looked at
        // (a dangling link) is not a folder.
        struct stat info {};
        const bool isFolder = stat((base + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isFolder == (wanted == Wanted::Folders))
            names.push_back(std::move(name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> ListSubFolders(const std::string& folder) {
    return List(folder, Wanted::Folders, std::string());
}

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension) {
    return List(folder, Wanted::Files, extension);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace kalvor
