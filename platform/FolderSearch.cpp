/*
 * Lists the entries directly inside one folder and keeps either its sub-folders or its other
 * entries whose names end with a given extension, compared without regard to ASCII case. Both
 * public listers go through one List routine, which reads the folder, stats each candidate to tell
 * folders from the rest and sorts the names it keeps. IsRegularFile stats a single path on its
 * own.
 */
#include "FolderSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace kalvor {
namespace {

enum class Wanted { Folders, Files };

bool IsDotEntry(const char* name) {
    // Only "." and ".." match: ".git" passes, because its second byte is neither the end nor a dot
    // followed by the end.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// ASCII letters match in either case, as the extension of a file name does.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size())
        return false;
    const size_t from = text.size() - tail.size();
    for (size_t i = 0; i < tail.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[from + i]), b = static_cast<unsigned char>(tail[i]);
        // Adding 32 maps 'A' to 'Z' onto 'a' to 'z', so "A.XML" ends with ".xml". Bytes above 0x7F
        // are left alone and must match exactly.
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

std::vector<std::string> List(const std::string& folder, Wanted wanted, const std::string& extension) {
    std::vector<std::string> names;
    // An empty folder means the current one; base then stays empty, so stat looks up the bare
    // names relative to it too.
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
        // The name test comes before stat, which saves a system call for each name that cannot
        // match. An empty extension matches every name.
        if (wanted == Wanted::Files && !EndsWithNoCase(name, extension))
            continue;
        // stat follows symbolic links; an entry that cannot be looked at
        // (a dangling link) is not a folder.
        struct stat info {};
        const bool isFolder = stat((base + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        // For Folders only entries that stat shows to be folders are kept; for Files everything
        // else is kept, FIFOs and dangling links included.
        if (isFolder == (wanted == Wanted::Folders))
            names.push_back(std::move(name));
    }
    closedir(dir);
    // readdir gives no fixed order, so sorting makes two listings of the same folder equal.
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
