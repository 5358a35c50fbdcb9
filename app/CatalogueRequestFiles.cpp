/*
 * Turns a request file into catalogue parts: ParseRequestFileName splits the base name at "&" and
 * "_", and the readers supply the body. Every read goes through OpenRequestFile, which returns a
 * descriptor only for a regular file. ReadRequestFile fills a buffer through that descriptor, up
 * to kMaxRequestFileBytes, and ReadRequestFileBody cuts the buffer at its first zero byte.
 */
#include "CatalogueRequestFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

RequestFileName ParseRequestFileName(const CString& name) {
    RequestFileName result;
    const int ampersand = name.Find('&');
    const int underscore = name.Find('_');
    if (ampersand == 0 || underscore == 0)
        return result;   // a name that begins with "&" or "_" names no interface
    if (ampersand < 0 && underscore < 0) {
        result.interfaceName = name;
    } else if (ampersand < 0) {
        result.interfaceName = name.Left(underscore);
        result.appendChannel = 1;
    } else if (underscore < 0) {
        result.interfaceName = name.Left(ampersand);
        result.correspondingInterface = name.Mid(ampersand + 1);
    } else {
        result.interfaceName = name.Left(ampersand);
        if (underscore > ampersand)
            result.correspondingInterface = name.Mid(ampersand + 1, underscore - ampersand - 1);
        result.appendChannel = 1;
    }
    return result;
}

int OpenRequestFile(const CString& path, long long& size) {
    size = -1;
    // O_NONBLOCK keeps open itself from waiting when the path is a FIFO with no writer.
    const int fd = open(path.GetString(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    size = static_cast<long long>(info.st_size);
    return fd;
}

CString RequestFileTooLargeText(const CString& path, long long size) {
    CString text;
    text.Format("The request file is too large to be used (%lld bytes; the limit is %lld bytes):\n%s", size,
                kMaxRequestFileBytes, path.GetString());
    return text;
}

std::unique_ptr<char[]> ReadRequestFile(const CString& path, size_t& size) {
    size = 0;
    long long fileSize = 0;
    const int fd = OpenRequestFile(path, fileSize);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<char[]> buffer;
    if (fileSize > 0 && fileSize <= kMaxRequestFileBytes) {
        const size_t expected = static_cast<size_t>(fileSize);
        // The extra byte is zeroed by value-initialisation, so the data is always followed by a
        // zero byte. A failed allocation gives null and skips the loop.
        buffer.reset(new (std::nothrow) char[expected + 1]());
        while (buffer && size < expected) {
            const ssize_t n = read(fd, buffer.get() + size, expected - size);
            if (n > 0)
                size += static_cast<size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;   // end of a file that shrank meanwhile, or an error
        }
        // A file that shrank to nothing after fstat yields null, the same as an empty one.
        if (size == 0)
            buffer.reset();
    }
    close(fd);
    return buffer;
}

CString ReadRequestFileBody(const CString& path) {
    size_t size = 0;
    const std::unique_ptr<char[]> bytes = ReadRequestFile(path, size);
    if (!bytes)
        return CString();
    // The body is the text up to the first zero byte.
    return CString(std::string(bytes.get(), strnlen(bytes.get(), size)));
}
