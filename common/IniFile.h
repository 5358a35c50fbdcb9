// Settings files: one CIniFile joins a primary file, a local-override file
// beside it (".local" before the extension) and an optional fallback file
// into one source of string values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // Typed values over GetString/SetString (same files, same order; reads pass
    // the empty default, so the fallback file answers whenever the local and
    // primary files give no value). Numbers are written and read by the C
    // locale's rules whatever the process locale: "-42", "1.500000".
    // Booleans are written "1"/"0" and read true for "1" or "true" in any ASCII
    // letter case. Integers are read trimmed, in hex after "0x" (any case),
    // else decimal, up to the first other character; out-of-range values give
    // the nearest limit. Floating-point values are read like atof; a float
    // read beyond float's range is an infinity of that sign. An empty text
    // gives the default.
    bool SetBool(const std::string& key, bool value, const std::string& section) const;
    bool SetBool(const std::wstring& key, bool value, const std::wstring& section) const;
    bool SetBool(const wchar_t* key, bool value, const wchar_t* section) const;
    bool SetInt(const std::string& key, int value, const std::string& section) const;
    bool SetInt(const std::wstring& key, int value, const std::wstring& section) const;
    bool SetInt(const wchar_t* key, int value, const wchar_t* section) const;
    bool SetInt64(const std::string& key, int64_t value, const std::string& section) const;
    bool SetInt64(const std::wstring& key, int64_t value, const std::wstring& section) const;
    bool SetInt64(const wchar_t* key, int64_t value, const wchar_t* section) const;
    bool SetFloat(const std::string& key, float value, const std::string& section) const;
    bool SetFloat(const std::wstring& key, float value, const std::wstring& section) const;
    bool SetFloat(const wchar_t* key, float value, const wchar_t* section) const;
    bool SetDouble(const std::string& key, double value, const std::string& section) const;
    bool SetDouble(const std::wstring& key, double value, const std::wstring& section) const;
    bool SetDouble(const wchar_t* key, double value, const wchar_t* section) const;

    bool GetBool(const std::string& key, bool def, const std::string& section) const;
    bool GetBool(const std::wstring& key, bool def, const std::wstring& section) const;
    int GetInt(const std::string& key, int def, const std::string& section) const;
    int GetInt(const std::wstring& key, int def, const std::wstring& section) const;
    int64_t GetInt64(const std::string& key, int64_t def, const std::string& section) const;
    int64_t GetInt64(const std::wstring& key, int64_t def, const std::wstring& section) const;
    float GetFloat(const std::string& key, float def, const std::string& section) const;
    float GetFloat(const std::wstring& key, float def, const std::wstring& section) const;
    double GetDouble(const std::string& key, double def, const std::string& section) const;
    double GetDouble(const std::wstring& key, double def, const std::wstring& section) const;

    // Lists are stored as their items joined by a separator, with no escaping:
    // an item that holds the separator comes back as several items, and the
    // splitting forms below drop empty items.
    //
    // Splits the value at any character of separators into out (emptied
    // first); no empty items. Returns the number of items; an empty value
    // returns 0 and leaves out as it was.
    int GetList(std::vector<std::string>& out, const std::string& key, const std::string& separators,
                const std::string& section) const;
    int GetList(std::vector<std::wstring>& out, const std::wstring& key, const std::wstring& separators,
                const std::wstring& section) const;
    // Narrow: as above, separator (null or empty: ",") taken as a set of
    // characters. Wide: the separator (null or empty: ",") is one whole
    // string, items are appended to what out holds, empty items between two
    // separators are kept and a trailing empty item is not. An empty value
    // leaves out as it was. Returns out.
    std::vector<std::string>& GetList(const char* key, std::vector<std::string>& out, const char* section,
                                      const char* separator = nullptr) const;
    std::vector<std::wstring>& GetList(const wchar_t* key, std::vector<std::wstring>& out, const wchar_t* section,
                                       const wchar_t* separator = nullptr) const;
    // Writes the items joined by separator (null or empty: ","); a separator
    // goes before every item once the text built so far is non-empty, so
    // leading empty items vanish ("", "b" -> "b").
    bool SetList(const char* key, const std::vector<std::string>& items, const char* section,
                 const char* separator = nullptr) const;
    bool SetList(const wchar_t* key, const std::vector<std::wstring>& items, const wchar_t* section,
                 const wchar_t* separator = nullptr) const;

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
