/*
 * Finds the file path of the running executable or of a module opened with dlopen. It hands the
 * path out as text, as wide text, in a caller's buffer, or as the executable's folder. The
 * executable's path comes from the /proc/self/exe link, and other modules' paths come from their
 * dynamic-linker map entry. GetModulePath checks a process-wide test override before the real
 * path.
 */
#include "ModuleFileName.h"

#include "TextEncoding.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

std::string ReadSelfExe()
{
    std::vector<char> buffer(4096);
    // readlink adds no NUL and fills the whole buffer when the name is cut, so only a result
    // shorter than the buffer is known to be complete. Otherwise the buffer doubles from 4096 up
    // to a cap of 1 MiB, after which empty is returned.
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            // An executable replaced while it runs (a rebuild) is named "<path> (deleted)".
            static const std::string kDeleted = " (deleted)";
            if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
                path.erase(path.size() - kDeleted.size());
            return path;
        }
        if (buffer.size() >= (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

CString& ModulePathOverride()
{
    static CString overridePath;
    return overridePath;
}

template <typename Char>
unsigned CopyCut(const std::basic_string<Char>& path, Char* buffer, unsigned size)
{
    // With size 10, a 12-character path copies 9 characters and a NUL and returns 10, which tells
    // the caller the text was cut.
    if (!buffer || size == 0 || path.empty()) return 0;
    if (path.size() < size) {
        std::memcpy(buffer, path.data(), path.size() * sizeof(Char));
        buffer[path.size()] = Char();
        return static_cast<unsigned>(path.size());
    }
    std::memcpy(buffer, path.data(), (size - 1) * sizeof(Char));
    buffer[size - 1] = Char();
    return size;
}

}  // namespace

std::string GetModuleFilePathA(HMODULE module)
{
    if (!module) return ReadSelfExe();
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return std::string();
    // The main program's link map has an empty name.
    if (!*map->l_name) return ReadSelfExe();
    return map->l_name;
}

std::wstring GetModuleFilePathW(HMODULE module)
{
    return kalvor::PathBytesToWide(GetModuleFilePathA(module));
}

unsigned GetModuleFileNameA(HMODULE module, char* buffer, unsigned size)
{
    return CopyCut(GetModuleFilePathA(module), buffer, size);
}

unsigned GetModuleFileNameW(HMODULE module, wchar_t* buffer, unsigned size)
{
    return CopyCut(GetModuleFilePathW(module), buffer, size);
}

CString GetModulePath()
{
    if (!ModulePathOverride().IsEmpty()) return ModulePathOverride();
    std::string path = GetModuleFilePathA();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return CString();
    path.resize(slash);
    return CString(std::move(path));
}

void SetModulePathForTesting(const CString& folder) { ModulePathOverride() = folder; }
