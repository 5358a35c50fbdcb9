#include "PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

PictureFolder PictureFolder::Open(const std::string& path)
{
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return PictureFolder(fd, fd >= 0 ? 0 : errno);
}

PictureFolder PictureFolder::Enter(const std::string& name, unsigned mode) const
{
    if (fd_ < 0) return PictureFolder(-1, error_);
    if (name.empty()) {
        const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        return PictureFolder(fd, fd >= 0 ? 0 : errno);
    }
    // A folder that is there already is what was wanted.
    if (mkdirat(fd_, name.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return PictureFolder(-1, errno);
    const int fd = openat(fd_, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return PictureFolder(fd, fd >= 0 ? 0 : errno);
}

PictureFolder::~PictureFolder()
{
    if (fd_ >= 0) close(fd_);
}

PictureFolder::PictureFolder(PictureFolder&& other) noexcept : fd_(other.fd_), error_(other.error_)
{
    other.fd_ = -1;
}

namespace {

int WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

const char* WritePictureFile(const PictureFolder& folder, const std::string& name, const char* bytes,
                             size_t count)
{
    if (folder.Descriptor() < 0) return std::strerror(folder.Error());
    // Not emptied on opening: only what fstat shows to be a regular file of
    // this user is; O_NONBLOCK, so that a FIFO there cannot hold the save.
    const int fd = openat(folder.Descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          0666);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return "no regular file of the user stands there";
    }
    // A new file is not truncated: some file systems take an emptied file
    // for one being replaced and write it out on close.
    int error = st.st_size != 0 && ftruncate(fd, 0) != 0 ? errno : WriteAll(fd, bytes, count);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return nullptr;
    // A picture cut short is worth nothing; the name was this call's to use.
    unlinkat(folder.Descriptor(), name.c_str(), 0);
    return std::strerror(error);
}
