#include "PrivateProfile.h"

#include "FileReplacement.h"
#include "TextEncoding.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Larger files are not settings files; they are neither read nor rewritten.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

struct IniText {
    std::vector<std::string> lines;  // without their line ends
    std::string eol = "\n";
};

// 0, or the reason the open file cannot be read as a settings file.
int ReadOpenFile(int fd, std::string& content)
{
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (st.st_size > kMaxFileSize) error = EFBIG;
    content.clear();
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > static_cast<size_t>(kMaxFileSize)) error = EFBIG;
    }
    return error;
}

// 0 (exists false for a missing file), or the reason the file cannot be read.
int ReadWholeFile(const std::string& path, std::string& content, bool& exists)
{
    exists = false;
    // O_NONBLOCK: a FIFO or device at the path must not hang the read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const int error = ReadOpenFile(fd, content);
    close(fd);
    exists = error == 0;
    return error;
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
    if (ReadWholeFile(path, content, exists) != 0 || !exists) return result;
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

// Settings files may hold a password: owner read and write at most, never
// in a file of another user, never through a link to one.
kalvor::FileReplacementRules SettingsRules()
{
    kalvor::FileReplacementRules rules;
    rules.newFileMode = 0600;
    rules.keptModeLimit = 0600;
    rules.secret = true;
    return rules;
}

// Writers of this process take turns here before they take the file lock.
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

// How long a save waits for another writer of the same file before it fails.
constexpr std::chrono::milliseconds kLockWait(3000);

// Read, change and replace are one step for every writer of a settings file,
// in any process: each holds an exclusive lock on the file it reads, taken on
// the file itself (so only those who may open it can hold it), and once it has
// the lock makes sure that no other writer replaced the file meanwhile. A
// missing file is first created empty (reading the same as a missing one) so
// that there is something to lock; it goes again if the save does not happen.
class SettingsFileLock {
public:
    SettingsFileLock() = default;
    ~SettingsFileLock()
    {
        if (fd_ < 0) return;
        if (created_ && !replaced_) RemoveIfStillOurs();
        close(fd_);   // releases the lock
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    // 0, or the reason the lock could not be had (EWOULDBLOCK: another writer
    // kept it for the whole wait).
    int Acquire(const kalvor::SaveTarget& target)
    {
        target_ = &target;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (const int error = Open()) return error;
            for (;;) {
                if (flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
                if (errno == EINTR) continue;
                if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return Drop(errno);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (StillAtTarget()) return 0;
            Drop(0);   // replaced while we waited: lock the new file
            if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        }
    }

    void Replaced() { replaced_ = true; }

    // The locked file, open for reading.
    int Fd() const { return fd_; }

private:
    int OpenAt(int flags, mode_t mode = 0)
    {
        return openat(target_->Folder(), target_->Name().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    }

    bool StillAtTarget() const
    {
        struct stat mine, current;
        return fstat(fd_, &mine) == 0 &&
               fstatat(target_->Folder(), target_->Name().c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
               mine.st_dev == current.st_dev && mine.st_ino == current.st_ino;
    }

    int Open()
    {
        created_ = false;
        fd_ = OpenAt(O_RDONLY | O_NONBLOCK);
        // Missing: made here, or by another writer at the same moment.
        for (int attempt = 0; fd_ < 0 && errno == ENOENT && !target_->ThroughLink() && attempt < 100; ++attempt) {
            fd_ = OpenAt(O_RDONLY | O_CREAT | O_EXCL, 0600);
            if (fd_ >= 0) created_ = true;
            else if (errno == EEXIST) fd_ = OpenAt(O_RDONLY | O_NONBLOCK);
        }
        if (fd_ < 0) return errno;
        struct stat st;
        if (fstat(fd_, &st) != 0) return Drop(errno);
        return S_ISREG(st.st_mode) ? 0 : Drop(EINVAL);
    }

    int Drop(int error)
    {
        close(fd_);
        fd_ = -1;
        return error;
    }

    void RemoveIfStillOurs()
    {
        struct stat mine;
        if (fstat(fd_, &mine) == 0 && mine.st_size == 0 && StillAtTarget())
            unlinkat(target_->Folder(), target_->Name().c_str(), 0);
    }

    const kalvor::SaveTarget* target_ = nullptr;
    int fd_ = -1;
    bool created_ = false;
    bool replaced_ = false;
};

// The new text of the file, or nothing when the write changes nothing.
std::optional<std::string> ChangedText(const std::string& content, const char* section, const char* key,
                                       const char* value)
{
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
        if (ranges.empty()) return std::nullopt;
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
            return std::nullopt;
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
    return out;
}

// 0, or the reason the file was not written.
int WriteProfile(const std::string& path, const char* section, const char* key, const char* value)
{
    kalvor::SaveRefusalReason().clear();   // a refusal of an earlier save says nothing of this one
    if (path.empty()) return ENOENT;
    if (!ValidWrite(section, key, value)) return EINVAL;
    // Names are matched and written without the blanks around them, as they are read.
    const std::string trimmedSection = Trim(section);
    const std::string trimmedKey = key ? Trim(key) : std::string();
    section = trimmedSection.c_str();
    if (key) key = trimmedKey.c_str();
    kalvor::SaveTarget target;
    if (const int error = target.Walk(path)) return error;
    std::lock_guard<std::mutex> lock(WriteMutex());
    SettingsFileLock fileLock;
    if (const int error = fileLock.Acquire(target)) return error;
    std::string content;
    if (const int error = ReadOpenFile(fileLock.Fd(), content)) return error;
    const std::optional<std::string> changed = ChangedText(content, section, key, value);
    if (!changed) return 0;
    const int error = kalvor::ReplaceFileContent(target, *changed, SettingsRules());
    if (error == 0) fileLock.Replaced();
    return error;
}

// The result of a write; on failure the thread's last error says why.
bool Written(int error)
{
    if (error == 0) return true;
    errno = error;
    return false;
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
    if (!file) return Written(EINVAL);
    const auto s = Utf8Arg(section), k = Utf8Arg(key), v = Utf8Arg(value);
    return Written(WriteProfile(file, Ptr(s), Ptr(k), Ptr(v)));
}

bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* file)
{
    if (!file) return Written(EINVAL);
    const auto s = Utf8Arg(section), k = Utf8Arg(key), v = Utf8Arg(value);
    return Written(WriteProfile(kalvor::WideToPathBytes(file), Ptr(s), Ptr(k), Ptr(v)));
}
