#include "PrivateProfile.h"

#include "TextEncoding.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Larger files are not settings files; they are neither read nor rewritten.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

struct IniText {
    std::vector<std::string> lines;  // without their line ends
    std::string eol = "\n";
};

bool ReadWholeFile(const std::string& path, std::string& content, bool& exists)
{
    exists = false;
    // O_NONBLOCK: a FIFO or device at the path must not hang the read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        close(fd);
        return false;
    }
    exists = true;
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > static_cast<size_t>(kMaxFileSize)) {
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

IniText SplitLines(const std::string& content)
{
    IniText text;
    size_t start = 0;
    bool eolKnown = false;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r') {
            line.pop_back();
            if (!eolKnown) text.eol = "\r\n";
        }
        if (!last) eolKnown = true;
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// The parsed meaning of one line.
struct LineInfo {
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;   // section or key name
    std::string value;  // key value, quotes removed
};

LineInfo Classify(const std::string& raw, bool firstLine)
{
    LineInfo info;
    std::string line = raw;
    if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') return info;
    if (line[0] == '[') {
        const size_t close = line.find(']');
        info.kind = LineInfo::Section;
        info.name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return info;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return info;
    info.kind = LineInfo::Key;
    info.name = Trim(line.substr(0, eq));
    info.value = Trim(line.substr(eq + 1));
    if (info.value.size() >= 2 && (info.value[0] == '"' || info.value[0] == '\'') &&
        info.value.back() == info.value[0])
        info.value = info.value.substr(1, info.value.size() - 2);
    return info;
}

std::vector<LineInfo> Parse(const IniText& text)
{
    std::vector<LineInfo> infos;
    infos.reserve(text.lines.size());
    for (size_t i = 0; i < text.lines.size(); ++i) infos.push_back(Classify(text.lines[i], i == 0));
    return infos;
}

void AddUnique(std::vector<std::string>& names, const std::string& name)
{
    for (const auto& n : names)
        if (kalvor::EqualsNoCaseUtf8(n, name)) return;
    names.push_back(name);
}

// Result of a read in UTF-8: either one value or a list of names.
struct ReadResult {
    bool isList = false;
    bool found = false;
    std::string value;
    std::vector<std::string> names;
};

ReadResult ReadProfile(const std::string& path, const char* sectionArg, const char* keyArg)
{
    const std::string sectionName = sectionArg ? Trim(sectionArg) : std::string();
    const std::string keyName = keyArg ? Trim(keyArg) : std::string();
    const char* section = sectionArg ? sectionName.c_str() : nullptr;
    const char* key = keyArg ? keyName.c_str() : nullptr;
    ReadResult result;
    result.isList = !section || !key;
    std::string content;
    bool exists = false;
    if (!ReadWholeFile(path, content, exists) || !exists) return result;
    const IniText text = SplitLines(content);
    const std::vector<LineInfo> infos = Parse(text);
    bool inSection = false;
    for (const LineInfo& info : infos) {
        if (info.kind == LineInfo::Section) {
            if (!section) AddUnique(result.names, info.name);
            else inSection = kalvor::EqualsNoCaseUtf8(info.name, section);
            continue;
        }
        if (!section || !inSection || info.kind != LineInfo::Key) continue;
        if (!key) {
            AddUnique(result.names, info.name);
        } else if (kalvor::EqualsNoCaseUtf8(info.name, key)) {
            result.found = true;
            result.value = info.value;
            return result;
        }
    }
    return result;
}

// Copies a value or a NUL-separated list into the caller's buffer.
template <typename Char>
unsigned CopyOut(const std::basic_string<Char>& value, Char* out, unsigned size)
{
    const size_t n = value.size() < size ? value.size() : size - 1;
    std::memcpy(out, value.data(), n * sizeof(Char));
    out[n] = Char();
    return static_cast<unsigned>(n);
}

template <typename Char>
unsigned CopyListOut(const std::vector<std::basic_string<Char>>& names, Char* out, unsigned size)
{
    std::basic_string<Char> list;
    for (const auto& n : names) {
        list += n;
        list += Char();
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size() * sizeof(Char));
        out[list.size()] = Char();
        return static_cast<unsigned>(list.size());
    }
    if (size < 2) {
        out[0] = Char();
        return 0;
    }
    std::memcpy(out, list.data(), (size - 2) * sizeof(Char));
    out[size - 2] = Char();
    out[size - 1] = Char();
    return size - 2;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool ValidWrite(const char* section, const char* key, const char* value)
{
    if (!section) return false;
    const std::string s(section);
    if (HasLineBreak(s) || s.find(']') != std::string::npos) return false;
    if (key) {
        const std::string k(key);
        const std::string trimmed = Trim(k);
        if (HasLineBreak(k) || k.find('=') != std::string::npos) return false;
        if (!trimmed.empty() && (trimmed[0] == '[' || trimmed[0] == ';' || trimmed[0] == '#')) return false;
    }
    if (value && HasLineBreak(value)) return false;
    return true;
}

// A value that would not read back as written (blanks at an end, or its own
// enclosing quotes) is written inside double quotes.
std::string ValueText(const std::string& value)
{
    const bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                               value.back() == ' ' || value.back() == '\t');
    const bool quoted = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
    return (blankAtEnd || quoted) ? "\"" + value + "\"" : value;
}

// Where to write: the file a symbolic link points at, so the link survives.
std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (real) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

// Temporary files of a save are named <file>.kalvor-save-XXXXXX; one left by a
// save that was killed between naming and renaming is removed by the next.
const char kTempInfix[] = ".kalvor-save-";

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void RemoveStaleTempFiles(const std::string& target)
{
    const std::string folder = FolderOfPath(target);
    const std::string prefix = BaseNameOf(target) + kTempInfix;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(path.c_str());
    }
    closedir(dir);
}

bool WriteAll(int fd, const std::string& content)
{
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// The new file: unnamed in the target's folder when the system allows it (a
// crash then leaves nothing), else a named temporary file. Created 0600.
int CreateNewFile(const std::string& target, std::string& tempName)
{
    tempName.clear();
#ifdef O_TMPFILE
    const int fd = open(FolderOfPath(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    tempName = target + kTempInfix + "XXXXXX";
    const int named = mkstemp(tempName.data());
    if (named < 0) tempName.clear();
    return named;
}

// Gives the unnamed file a temporary name beside the target, ready to be
// renamed over it (the only moment a crash can leave a name behind).
bool NameNewFile(int fd, const std::string& target, std::string& tempName)
{
    if (!tempName.empty()) return true;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + kTempInfix;
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempName = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes content to a new file and renames it over the target, keeping the
// target's owner and group and granting no more than it did (and never more
// than owner read and write: settings files may hold a password).
bool ReplaceFile(const std::string& path, const std::string& content)
{
    const std::string target = ResolveTarget(path);
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !(old.st_mode & S_IWUSR))) return false;   // read-only: refused
    RemoveStaleTempFiles(target);

    std::string temp;
    const int fd = CreateNewFile(target, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, content);
    if (ok && exists) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && geteuid() == 0) ok = false;
        if (ok) ok = fchmod(fd, old.st_mode & 0600) == 0;
    }
    if (ok) ok = fsync(fd) == 0;
    if (ok) ok = NameNewFile(fd, target, temp);
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok && !temp.empty()) unlink(temp.c_str());
    return ok;
}

// Read, change and replace are one step for the writers of this process
// (the mutex) and of every process (an advisory lock on the folder, which
// outlives the file that the rename replaces).
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

class FolderLock {
public:
    explicit FolderLock(const std::string& file)
        : fd(open(FolderOfPath(ResolveTarget(file)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd < 0) return;
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock()
    {
        if (fd >= 0) close(fd);   // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd;
};

bool WriteProfile(const std::string& path, const char* section, const char* key, const char* value)
{
    if (path.empty() || !ValidWrite(section, key, value)) return false;
    // Names are matched and written without the blanks around them, as they are read.
    const std::string trimmedSection = Trim(section);
    const std::string trimmedKey = key ? Trim(key) : std::string();
    section = trimmedSection.c_str();
    if (key) key = trimmedKey.c_str();
    std::lock_guard<std::mutex> lock(WriteMutex());
    FolderLock folderLock(path);
    std::string content;
    bool exists = false;
    if (!ReadWholeFile(path, content, exists)) return false;
    IniText text = SplitLines(content);
    const std::vector<LineInfo> infos = Parse(text);

    // Lines [first, end) of each section that matches.
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < infos.size(); ++i) {
        if (infos[i].kind != LineInfo::Section) continue;
        if (!ranges.empty() && ranges.back().second == SIZE_MAX) ranges.back().second = i;
        if (kalvor::EqualsNoCaseUtf8(infos[i].name, section)) ranges.emplace_back(i, SIZE_MAX);
    }
    if (!ranges.empty() && ranges.back().second == SIZE_MAX) ranges.back().second = infos.size();

    std::vector<std::string>& lines = text.lines;
    if (!key) {
        if (ranges.empty()) return true;
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            lines.erase(lines.begin() + static_cast<long>(it->first), lines.begin() + static_cast<long>(it->second));
    } else {
        std::optional<size_t> keyLine;
        for (const auto& range : ranges) {
            for (size_t i = range.first + 1; i < range.second && !keyLine; ++i)
                if (infos[i].kind == LineInfo::Key && kalvor::EqualsNoCaseUtf8(infos[i].name, key)) keyLine = i;
            if (keyLine) break;
        }
        const std::string newLine = std::string(key) + "=" + (value ? ValueText(value) : std::string());
        if (keyLine) {
            if (value) lines[*keyLine] = newLine;
            else lines.erase(lines.begin() + static_cast<long>(*keyLine));
        } else if (!value) {
            return true;
        } else if (!ranges.empty()) {
            // After the section's last line that is not blank.
            size_t at = ranges[0].first + 1;
            for (size_t i = ranges[0].first + 1; i < ranges[0].second; ++i)
                if (!Trim(lines[i]).empty()) at = i + 1;
            lines.insert(lines.begin() + static_cast<long>(at), newLine);
        } else {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(newLine);
        }
    }
    std::string out;
    out.reserve(content.size() + 64);
    for (const auto& line : lines) {
        out += line;
        out += text.eol;
    }
    return ReplaceFile(path, out);
}

std::optional<std::string> Utf8Arg(const char* ansi)
{
    if (!ansi) return std::nullopt;
    return kalvor::AnsiToUtf8Text(ansi);
}

std::optional<std::string> Utf8Arg(const wchar_t* wide)
{
    if (!wide) return std::nullopt;
    return kalvor::WideToUtf8Text(wide);
}

const char* Ptr(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

}  // namespace

unsigned GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* out,
                                  unsigned size, const char* file)
{
    if (!out || size == 0) return 0;
    const auto s = Utf8Arg(section), k = Utf8Arg(key);
    const ReadResult r = ReadProfile(file ? file : "", Ptr(s), Ptr(k));
    if (r.isList) {
        std::vector<std::string> names;
        names.reserve(r.names.size());
        for (const auto& n : r.names) names.push_back(kalvor::Utf8ToAnsiText(n));
        return CopyListOut(names, out, size);
    }
    return CopyOut(r.found ? kalvor::Utf8ToAnsiText(r.value) : std::string(def ? def : ""), out, size);
}

unsigned GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                  wchar_t* out, unsigned size, const wchar_t* file)
{
    if (!out || size == 0) return 0;
    const auto s = Utf8Arg(section), k = Utf8Arg(key);
    const std::string path = file ? kalvor::WideToPathBytes(file) : std::string();
    const ReadResult r = ReadProfile(path, Ptr(s), Ptr(k));
    if (r.isList) {
        std::vector<std::wstring> names;
        names.reserve(r.names.size());
        for (const auto& n : r.names) names.push_back(kalvor::Utf8ToWideText(n));
        return CopyListOut(names, out, size);
    }
    return CopyOut(r.found ? kalvor::Utf8ToWideText(r.value) : std::wstring(def ? def : L""), out, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file)
{
    if (!file) return false;
    const auto s = Utf8Arg(section), k = Utf8Arg(key), v = Utf8Arg(value);
    return WriteProfile(file, Ptr(s), Ptr(k), Ptr(v));
}

bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* file)
{
    if (!file) return false;
    const auto s = Utf8Arg(section), k = Utf8Arg(key), v = Utf8Arg(value);
    return WriteProfile(kalvor::WideToPathBytes(file), Ptr(s), Ptr(k), Ptr(v));
}
