/*
 * Locates configuration files and reads and writes keyed strings in them through the platform's
 * private-profile calls. Each CIniFile resolves a primary path, a local override derived from it
 * by inserting ".local" before its extension, and an optional fallback. Reads try the local
 * override, then the primary file with the caller's default, then the fallback; writes go only to
 * the primary file. Three accessors each hold one lazily built CIniFile.
 */
#include "IniFile.h"

#include "platform/ModuleFileName.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "platform/ShellFolders.h"
#include "platform/TextEncoding.h"

#include <vector>

namespace {

// A relative name resolves to the current folder when the file exists there,
// else beside the executable (whether or not it exists there).
std::wstring ResolveBesideProgram(const std::wstring& fileName)
{
    // The current folder wins only when the file already exists there; otherwise the path beside
    // the executable is returned even if nothing is there.
    const std::wstring inCurrent = PathCombineW(GetCurrentDirectoryWString(), fileName);
    if (PathFileExistsW(inCurrent)) return inCurrent;
    return PathCombineW(PathFolderOf(GetModuleFilePathW()), fileName);
}

// An empty key or section goes to the platform as a null pointer.
template <typename Char>
const Char* NullIfEmpty(const std::basic_string<Char>& s)
{
    return s.empty() ? nullptr : s.c_str();
}

std::string NarrowPath(const std::wstring& path) { return kalvor::WideToPathBytes(path); }

}  // namespace

std::wstring GetExeBaseName()
{
    const std::wstring path = GetModuleFilePathW();
    // Only '/' separates folders; the extension is cut at the last dot of the file name, so
    // "/opt/run/tool.bin" gives "tool".
    const size_t slash = path.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

std::wstring GetUserConfigDir()
{
    // Linux has no short (8.3) form of a path: the folder is used as it is.
    return kalvor::PathBytesToWide(GetProgramUserFolder());
}

std::wstring MakeLocalOverridePath(const std::wstring& primaryPath)
{
    const size_t dot = primaryPath.rfind(L'.');
    // The marker goes before the last dot in the whole path: "cfg/app.ini" becomes
    // "cfg/app.local.ini"; a path without any dot gets ".local" in front, so an empty path gives
    // ".local".
    if (dot == std::wstring::npos) return L".local" + primaryPath;
    return primaryPath.substr(0, dot) + L".local" + primaryPath.substr(dot);
}

CIniFile::CIniFile(const std::wstring& fileName, bool perUser, const std::wstring& fallbackFileName)
{
    ResolveIniPath(fileName, perUser);
    ResolveFallbackIniPath(fallbackFileName);
}

CIniFile::~CIniFile() = default;

void CIniFile::ResolveIniPath(const std::wstring& fileName, bool perUser)
{
    // An empty or absolute name is taken unchanged; only a relative name is placed in the user
    // folder or resolved beside the program.
    if (fileName.empty() || !PathIsRelativeW(fileName))
        primaryPath = fileName;
    else if (perUser)
        primaryPath = PathCombineW(GetUserConfigDir(), fileName);
    else
        primaryPath = ResolveBesideProgram(fileName);
    // Derived after every branch, so the override always sits next to whichever primary path was
    // chosen.
    localPath = MakeLocalOverridePath(primaryPath);
}

void CIniFile::ResolveFallbackIniPath(const std::wstring& fallbackFileName)
{
    // Unlike the primary name, a relative fallback is never placed in the user folder.
    if (fallbackFileName.empty() || !PathIsRelativeW(fallbackFileName))
        fallbackPath = fallbackFileName;
    else
        fallbackPath = ResolveBesideProgram(fallbackFileName);
}

bool CIniFile::FileExists() const { return !primaryPath.empty() && PathFileExistsW(primaryPath); }

std::string CIniFile::GetString(const std::string& key, const std::string& def, const std::string& section) const
{
    std::vector<char> result(kReadBufferSize, '\0');
    const char* k = NullIfEmpty(key);
    const char* s = NullIfEmpty(section);
    // The local file is read with no default, so a count of 0 there, for a missing or empty value,
    // moves on to the primary file.
    unsigned count = GetPrivateProfileStringA(s, k, nullptr, result.data(), kReadBufferSize,
                                              NarrowPath(localPath).c_str());
    if (count == 0) {
        count = GetPrivateProfileStringA(s, k, def.c_str(), result.data(), kReadBufferSize,
                                         NarrowPath(primaryPath).c_str());
        // The fallback is read only when the primary read also yields 0 characters and a fallback
        // path was set.
        if (count == 0 && !fallbackPath.empty())
            count = GetPrivateProfileStringA(s, k, def.c_str(), result.data(), kReadBufferSize,
                                             NarrowPath(fallbackPath).c_str());
    }
    return std::string(result.data(), count);
}

std::string CIniFile::GetString(const char* key, const char* def, const char* section) const
{
    return GetString(std::string(key ? key : ""), std::string(def ? def : ""), std::string(section ? section : ""));
}

std::wstring CIniFile::GetString(const std::wstring& key, const std::wstring& def,
                                 const std::wstring& section) const
{
    std::vector<wchar_t> result(kReadBufferSize, L'\0');
    const wchar_t* k = NullIfEmpty(key);
    const wchar_t* s = NullIfEmpty(section);
    // Same order as the narrow overload, but the wide paths go to the platform directly instead of
    // being converted to path bytes.
    unsigned count = GetPrivateProfileStringW(s, k, nullptr, result.data(), kReadBufferSize, localPath.c_str());
    if (count == 0) {
        count = GetPrivateProfileStringW(s, k, def.c_str(), result.data(), kReadBufferSize, primaryPath.c_str());
        if (count == 0 && !fallbackPath.empty())
            count = GetPrivateProfileStringW(s, k, def.c_str(), result.data(), kReadBufferSize,
                                             fallbackPath.c_str());
    }
    return std::wstring(result.data(), count);
}

std::wstring CIniFile::GetString(const wchar_t* key, const wchar_t* def, const wchar_t* section) const
{
    return GetString(std::wstring(key ? key : L""), std::wstring(def ? def : L""),
                     std::wstring(section ? section : L""));
}

bool CIniFile::SetString(const std::string& key, const std::string& value, const std::string& section) const
{
    // Writes touch only the primary file, so a value still present in the local override keeps
    // shadowing it on reads.
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), NarrowPath(primaryPath).c_str());
}

bool CIniFile::SetString(const char* key, const char* value, const char* section) const
{
    return SetString(std::string(key ? key : ""), std::string(value ? value : ""),
                     std::string(section ? section : ""));
}

bool CIniFile::SetString(const std::wstring& key, const std::wstring& value, const std::wstring& section) const
{
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), primaryPath.c_str());
}

bool CIniFile::SetString(const wchar_t* key, const wchar_t* value, const wchar_t* section) const
{
    return SetString(std::wstring(key ? key : L""), std::wstring(value ? value : L""),
                     std::wstring(section ? section : L""));
}

// Function-local statics: constructed once even when first called from several
// threads at once, retried when construction throws, destroyed at exit in
// reverse order of construction.
CIniFile& GetModuleIniFile(const wchar_t* fileName)
{
    // The arguments count only on the first call, which builds the object; later calls return it
    // and ignore fileName.
    static CIniFile file((fileName && *fileName) ? std::wstring(fileName) : GetExeBaseName() + L".ini", false,
                         std::wstring());
    return file;
}

CIniFile& GetUserIniFile(const wchar_t* fileName)
{
    // The program-wide file's primary path becomes the fallback; GetModuleIniFile is called
    // without a name, so if it was not built yet it is built now with its default argument.
    static CIniFile file((fileName && *fileName) ? std::wstring(fileName) : GetExeBaseName() + L".ini", true,
                         GetModuleIniFile().GetPrimaryPath());
    return file;
}

CIniFile& GetFactoryConfigIniFile(const wchar_t* fileName)
{
    static CIniFile file((fileName && *fileName) ? std::wstring(fileName) : std::wstring(L"FactoryConfig.ini"), true,
                         GetModuleIniFile().GetPrimaryPath());
    return file;
}
