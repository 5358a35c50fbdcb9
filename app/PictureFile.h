// The picture files of pushed events, in folders below the executable's
// folder: every step is taken relative to the folder already held and
// follows no link, and a picture counts as saved only when every byte was
// written and the file closed.
#pragma once

#include <cstddef>
#include <string>

// A folder held open by its descriptor, or the error that kept it from being
// created or opened.
class PictureFolder {
public:
    // The folder at path, as the system resolves it.
    static PictureFolder Open(const std::string& path);
    // The folder name inside this one (this one again for an empty name),
    // created with mode (subject to the umask) when missing and reached
    // through no link. A folder that is not held gives its own error.
    PictureFolder Enter(const std::string& name, unsigned mode) const;

    ~PictureFolder();
    PictureFolder(PictureFolder&& other) noexcept;
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    PictureFolder& operator=(PictureFolder&&) = delete;

    int Descriptor() const { return fd_; }
    // 0 when the folder is held, else the system's error code.
    int Error() const { return error_; }

private:
    PictureFolder(int fd, int error) : fd_(fd), error_(error) {}

    int fd_;
    int error_;
};

// Writes count bytes as the file name in folder: a new file, or the new
// content of a regular file of this user of that name. nullptr when every
// byte was written and the file closed; else why not, and a file this call
// made or emptied is removed again.
const char* WritePictureFile(const PictureFolder& folder, const std::string& name, const char* bytes,
                             size_t count);
