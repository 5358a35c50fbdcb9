// Reading a document from a file and writing it back, as raw bytes.
#include "XmlDocument.h"
#include "XmlText.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The largest text the document can hold (offsets are ints).
const long long kMaxTextSize = INT_MAX - 1;

bool Fail(std::string* result, int error)
{
    if (result != nullptr)
        *result = std::strerror(error);
    return false;
}

void SizeText(std::string* result, size_t size)
{
    if (result != nullptr)
        *result = FormatText("%s%d bytes", "", static_cast<int>(size));
}

// Closes fd keeping the first error seen; returns that error (0 = none).
int CloseKeepingError(int fd, int error)
{
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

int WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// A name for a new file beside `path` that no one else picks.
std::string SiblingName(const std::string& path, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + base + FormatText(".%ld.%u.%u.%lx.tmp", static_cast<long>(::getpid()), counter++, attempt,
                                            static_cast<unsigned long>(std::time(nullptr)));
}

// Writes a new file beside `path` and renames it over `path`, so that the old
// file stays whole until the new one is complete. `mode` < 0: a new file with
// the usual mode under the umask.
int ReplaceFile(const std::string& path, const std::string& text, int mode)
{
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        temp = SiblingName(path, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = WriteAll(fd, text);
    if (error == 0 && mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    error = CloseKeepingError(fd, error);
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

// Devices and FIFOs are written where they are: nothing can be renamed over them.
int WriteInPlace(const char* path, const std::string& text, int extraFlags = 0)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | extraFlags);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, text);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;  // devices and FIFOs that cannot sync are not at fault
    return CloseKeepingError(fd, error);
}
}  // namespace

bool ReadTextFile(const char* path, std::string& text, std::string* result)
{
    if (path == nullptr)
        return Fail(result, EINVAL);
    // Non-blocking, so that a FIFO without writer cannot hang the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(result, errno);
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (info.st_size > kMaxTextSize)
        error = EFBIG;
    std::string read;
    if (error == 0)
    {
        // The size is only a hint: files of /proc report 0, others grow.
        read.resize(static_cast<size_t>(info.st_size) + 1);
        size_t have = 0;
        for (;;)
        {
            if (have == read.size())
            {
                if (static_cast<long long>(have) > kMaxTextSize)
                {
                    error = EFBIG;
                    break;
                }
                read.resize(have + have / 2 + 4096);
            }
            const ssize_t n = ::read(fd, &read[have], read.size() - have);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            if (n == 0)
                break;
            have += static_cast<size_t>(n);
        }
        if (error == 0 && static_cast<long long>(have) > kMaxTextSize)
            error = EFBIG;
        read.resize(have);
    }
    ::close(fd);
    if (error != 0)
        return Fail(result, error);
    text.swap(read);
    SizeText(result, text.size());
    return true;
}

bool WriteTextFile(const char* path, const std::string& text, std::string* result)
{
    if (path == nullptr || path[0] == '\0')
        return Fail(result, path == nullptr ? EINVAL : ENOENT);
    std::string target = path;
    struct stat info;
    int error = 0;
    if (::lstat(path, &info) == 0 && S_ISLNK(info.st_mode))
    {
        // Replace what the link names and keep the link itself.
        if (char* real = ::realpath(path, nullptr))
        {
            target = real;
            std::free(real);
        }
    }
    if (::stat(target.c_str(), &info) == 0)
    {
        if (S_ISREG(info.st_mode))
        {
            error = ReplaceFile(target, text, static_cast<int>(info.st_mode & 07777));
            // A file that may be written in a folder that may not: in place, as before.
            if ((error == EACCES || error == EPERM) && ::access(target.c_str(), W_OK) == 0)
                error = WriteInPlace(target.c_str(), text, O_TRUNC);
        }
        else
            error = WriteInPlace(target.c_str(), text);  // a folder fails here with its own text
    }
    else if (errno == ENOENT)
        error = ReplaceFile(target, text, -1);
    else
        error = errno;
    if (error != 0)
        return Fail(result, error);
    SizeText(result, text.size());
    return true;
}

bool CXmlDocument::LoadFromFile(const char* path)
{
    std::string text;
    if (!ReadTextFile(path, text, &resultText))
        return false;
    docText.swap(text);
    return ParseDocument();
}

bool CXmlDocument::SaveToFile(const char* path)
{
    return WriteTextFile(path, docText, &resultText);
}
