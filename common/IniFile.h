// Settings files: one CIniFile joins a primary file, a local-override file
// beside it (".local" before the extension) and an optional fallback file
// into one source of string values.
#pragma once

#include <string>

// The running executable's file name without folder and last extension.
std::wstring GetExeBaseName();

// The per-user settings folder (created, owner-only, when missing), or empty
// when the user's configuration folder cannot be found.
std::wstring GetUserConfigDir();

class CIniFile {
public:
    CIniFile(const std::wstring& fileName, bool perUser, const std::wstring& fallbackFileName);
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // True when the primary path is set and something exists there.
    bool FileExists() const;

    // Reads key from section: a non-empty value of the local-override file,
    // else the primary file's value or def, else (when that is empty) the
    // fallback file's value or def. An empty key lists the section's keys, an
    // empty section all sections, as NUL-separated names. Values are cut to
    // 2047 characters. A null pointer counts as "".
    std::string GetString(const std::string& key, const std::string& def, const std::string& section) const;
    std::string GetString(const char* key, const char* def, const char* section) const;
    std::wstring GetString(const std::wstring& key, const std::wstring& def, const std::wstring& section) const;
    std::wstring GetString(const wchar_t* key, const wchar_t* def, const wchar_t* section) const;

    // Writes key=value into section of the primary file; true on success.
    bool SetString(const std::string& key, const std::string& value, const std::string& section) const;
    bool SetString(const char* key, const char* value, const char* section) const;
    bool SetString(const std::wstring& key, const std::wstring& value, const std::wstring& section) const;
    bool SetString(const wchar_t* key, const wchar_t* value, const wchar_t* section) const;

    const std::wstring& GetPrimaryPath() const { return primaryPath; }
    const std::wstring& GetLocalPath() const { return localPath; }
    const std::wstring& GetFallbackPath() const { return fallbackPath; }

    // Largest read, terminating NUL included.
    static constexpr unsigned kReadBufferSize = 2048;

private:
    void ResolveIniPath(const std::wstring& fileName, bool perUser);
    void ResolveFallbackIniPath(const std::wstring& fallbackFileName);

    std::wstring primaryPath;
    std::wstring localPath;
    std::wstring fallbackPath;
    std::wstring reservedPath;
};

// Process-wide objects, made on the first call (whose fileName alone counts;
// null or empty: the default name) and kept until exit.
CIniFile& GetModuleIniFile(const wchar_t* fileName = nullptr);    // <exe>.ini, current or exe folder
CIniFile& GetUserIniFile(const wchar_t* fileName = nullptr);      // <exe>.ini, per-user folder
CIniFile& GetFactoryConfigIniFile(const wchar_t* fileName = nullptr);  // FactoryConfig.ini, per-user folder

// The local-override path for a primary path: ".local" inserted before the
// last "." anywhere in it ("Kalvor.ini" -> "Kalvor.local.ini"; no "." at all:
// ".local" + path).
std::wstring MakeLocalOverridePath(const std::wstring& primaryPath);
