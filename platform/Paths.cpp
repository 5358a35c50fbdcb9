/*
 * Implements the path helpers on byte strings; the wide forms share the same templates or convert
 * through the path encoding. Existence checks use stat, so they follow links. CreateDirectoryTree
 * walks the path's prefixes from the root down and creates each missing level.
 */
#include "Paths.h"

#include "TextEncoding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

template <typename Char>
std::basic_string<Char> Combine(const std::basic_string<Char>& folder, const std::basic_string<Char>& file)
{
    // An absolute file wins over the folder; ("/home/u/", "a.ini") gives "/home/u/a.ini".
    if (!file.empty() && file[0] == Char('/')) return file;
    if (folder.empty()) return file;
    if (file.empty()) return folder;
    std::basic_string<Char> out = folder;
    if (out.back() != Char('/')) out += Char('/');
    out += file;
    return out;
}

template <typename Char>
std::basic_string<Char> FolderOf(const std::basic_string<Char>& path)
{
    const size_t slash = path.rfind(Char('/'));
    if (slash == std::basic_string<Char>::npos) return std::basic_string<Char>();
    // "/etc" gives "/" rather than empty, "a/b/c" gives "a/b" and "name" gives empty.
    if (slash == 0) return std::basic_string<Char>(1, Char('/'));
    return path.substr(0, slash);
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool PathIsRelativeA(const std::string& path) { return path.empty() || path[0] != '/'; }
bool PathIsRelativeW(const std::wstring& path) { return path.empty() || path[0] != L'/'; }

std::string PathCombineA(const std::string& folder, const std::string& file) { return Combine(folder, file); }
std::wstring PathCombineW(const std::wstring& folder, const std::wstring& file) { return Combine(folder, file); }

bool PathFileExistsA(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool PathFileExistsW(const std::wstring& path) { return PathFileExistsA(kalvor::WideToPathBytes(path)); }

std::string GetCurrentDirectoryString()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
        // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles up to 1
        // MiB; any other error gives empty.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring GetCurrentDirectoryWString() { return kalvor::PathBytesToWide(GetCurrentDirectoryString()); }

std::string PathFolderOf(const std::string& path) { return FolderOf(path); }
std::wstring PathFolderOf(const std::wstring& path) { return FolderOf(path); }

bool CreateDirectoryTree(const std::string& path, unsigned mode)
{
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    // Create each missing level from the top down.
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting the search at pos + 1 skips a leading '/', so "/a/b" tries "/a" then "/a/b".
        // The whole path is the last level, reached when find returns npos.
        pos = path.find('/', pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty() || IsDirectory(level)) continue;
        // EEXIST is allowed because another process may make the level meanwhile; the final check
        // still fails if what exists is not a folder.
        if (mkdir(level.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    return IsDirectory(path);
}
