// Where a save writes, found by walking the path one name at a time from a
// folder held open: each name is opened relative to the folder before it
// (O_PATH | O_NOFOLLOW), its owner and type are taken from that descriptor,
// and a link is read through it, so what is checked is what is used.
//
//  - A link at the end of the path (and every link of a chain there) is
//    followed only when it belongs to the saving user, and so must the file
//    it leads to.
//  - A link in the folder part of the path, in a folder that anyone other
//    than its owner may write (group or others, sticky or not), is followed
//    only when it belongs to the saving user or to the folder's owner; links
//    in folders only their owner may change are followed.
//  - At most 40 links in all, as the kernel follows.
#pragma once

#include "SaveRefusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>

namespace kalvor {

// The folder that holds the file (open, O_PATH) and the file's name in it.
class SaveTarget {
public:
    SaveTarget() = default;
    ~SaveTarget() { Hold(-1); }
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // 0, or EPERM for a link (or the file at the end of a chain) that is not
    // followed, ENOENT for a link to nothing, ELOOP for more than 40 links,
    // EISDIR for a folder, or the error of a lookup. Refusals leave their
    // reason in SaveRefusalReason.
    int Walk(const std::string& path);

    int Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    // The path as the walk found it, for messages.
    std::string Shown() const { return shownFolder_ == "/" ? "/" + name_ : shownFolder_ + "/" + name_; }
    // The name was reached through a link: only a file of the saver's counts.
    bool ThroughLink() const { return throughLink_; }

private:
    void Hold(int folder)
    {
        if (folder_ >= 0) ::close(folder_);
        folder_ = folder;
    }

    int folder_ = -1;
    std::string name_;
    std::string shownFolder_;
    bool throughLink_ = false;
};

namespace file_replacement {

// The names of path in order; a path ending in '/' ends with ".".
inline std::deque<std::string> PathNames(const std::string& path)
{
    std::deque<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) names.emplace_back(path, start, end - start);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (!path.empty() && path.back() == '/') names.emplace_back(".");
    return names;
}

inline std::string Joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Whether anyone other than its owner may add, remove or rename names in it.
inline bool OthersMayWrite(const struct stat& folder) { return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace file_replacement

inline int SaveTarget::Walk(const std::string& path)
{
    using namespace file_replacement;
    SaveRefusalReason().clear();
    Hold(-1);
    throughLink_ = false;
    if (path.empty()) return ENOENT;
    const uid_t user = ::geteuid();
    std::deque<std::string> names = PathNames(path);
    if (names.empty()) names.emplace_back(".");   // "/" alone
    const bool absolute = path[0] == '/';
    Hold(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder_ < 0) return errno;
    shownFolder_ = absolute ? "/" : ".";
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (name == "..") {
                const int up = ::openat(folder_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (up < 0) return errno;
                Hold(up);
                shownFolder_ = Joined(shownFolder_, "..");
            }
            if (last) return EISDIR;
            continue;
        }
        const int fd = ::openat(folder_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A missing file is made; a link to nothing is not followed.
            if (errno != ENOENT || !last || throughLink_) return errno;
            name_ = name;
            return 0;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        const std::string shown = Joined(shownFolder_, name);
        if (S_ISLNK(st.st_mode)) {
            struct stat folder;
            int error = 0;
            if (++links > 40) {
                error = ELOOP;
            } else if (last && st.st_uid != user) {
                error = RefuseSave(EPERM, "the link " + shown + " belongs to another user");
            } else if (!last && st.st_uid != user && (::fstat(folder_, &folder) != 0 ||
                                                      (OthersMayWrite(folder) && st.st_uid != folder.st_uid))) {
                error = RefuseSave(EPERM, "the folder link " + shown +
                                              " belongs to another user, in a folder others may write");
            }
            std::string text(PATH_MAX, '\0');
            const ssize_t length = error ? 0 : ::readlinkat(fd, "", &text[0], text.size());
            if (error == 0 && length < 0) error = errno;
            ::close(fd);
            if (error) return error;
            if (static_cast<size_t>(length) >= text.size()) return ENAMETOOLONG;
            text.resize(static_cast<size_t>(length));
            if (text.empty()) return ENOENT;
            if (last) throughLink_ = true;
            const std::deque<std::string> linked = PathNames(text);
            names.insert(names.begin(), linked.begin(), linked.end());
            if (text[0] == '/') {
                Hold(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (folder_ < 0) return errno;
                shownFolder_ = "/";
            }
            if (names.empty()) return EISDIR;   // a link to "/"
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) {
                ::close(fd);
                return ENOTDIR;
            }
            Hold(fd);
            shownFolder_ = shown;
            continue;
        }
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (throughLink_ && st.st_uid != user)
            return RefuseSave(EPERM, "the file " + shown + ", where a link leads, belongs to another user");
        name_ = name;
        return 0;
    }
    return EISDIR;
}

}  // namespace kalvor
