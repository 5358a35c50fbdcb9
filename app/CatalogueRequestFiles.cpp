#include "CatalogueRequestFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

CString ReadRequestFileBody(const CString& path) {
    long long size = 0;
    const int fd = OpenRequestFile(path, size);
    if (fd < 0)
        return CString();
    std::string bytes;
    if (size > 0 && size <= kMaxRequestFileBytes) {
        bytes.resize(static_cast<size_t>(size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
            if (n > 0)
                got += static_cast<size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;   // end of a file that shrank meanwhile, or an error
        }
        bytes.resize(got);
    }
    close(fd);
    // The body is the text up to the first zero byte.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return CString(std::move(bytes));
}
