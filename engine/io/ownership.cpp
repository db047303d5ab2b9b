#include "engine/io/ownership.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pgpengine {

bool ownedByUser(const struct stat& st) {
    return st.st_uid == geteuid();
}

bool othersMayWrite(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

std::optional<std::string> readToEnd(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

// A name with nothing at its end: a link that leads nowhere.
bool danglingLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0;
}

} // namespace

OwnFileText readOwnFile(const std::string& path, bool followLinks) {
    OwnFileText result;
    // Non-blocking, so that a named pipe put in the file's place cannot hold
    // the run up before fstat has seen what it is.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    Descriptor file(::open(path.c_str(), flags));
    if (file.fd < 0) {
        if (errno == ELOOP && !followLinks && !danglingLink(path))
            result.refusal = "it is a link";
        else if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
            result.refusal = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return result;
    }
    struct stat st;
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.refusal = "it is not a regular file";
        return result;
    }
    if (!ownedByUser(st) || othersMayWrite(st)) {
        result.refusal = "it is not yours, or others may write it";
        return result;
    }
    result.text = readToEnd(file.fd);
    if (!result.text)
        result.refusal = "it cannot be read";
    return result;
}

std::string folderOpenToOthers(const std::string& path) {
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (folder.fd < 0 || fstat(folder.fd, &st) != 0)
        return "";
    // Root may write anything anyway; a folder of root's that no one else
    // may write is as safe as one of the user's.
    if ((!ownedByUser(st) && st.st_uid != 0) || othersMayWrite(st))
        return "its folder is not yours, or others may write it";
    return "";
}

namespace {

std::string problemOf(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return "is a link";
    if (!S_ISDIR(st.st_mode))
        return "is not a directory";
    if (!ownedByUser(st))
        return "is not yours";
    if (othersMayWrite(st))
        return "may be written by others";
    return "";
}

} // namespace

std::string privateFolderProblem(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "";
    return problemOf(st);
}

bool makePrivateFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "Cannot create directory '" + path + "': " + std::strerror(errno);
        return false;
    }
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (folder.fd < 0) {
        std::string problem = privateFolderProblem(path);
        error = "'" + path + "' " + (problem.empty() ? "cannot be opened" : problem) + ".";
        return false;
    }
    if (fstat(folder.fd, &st) != 0 || !problemOf(st).empty()) {
        error = "'" + path + "' " + problemOf(st) + ".";
        return false;
    }
    // gpg warns about a home others can read; it holds secret keys.
    if ((st.st_mode & 0777) != 0700)
        fchmod(folder.fd, 0700);
    return true;
}

int openPrivateForAppend(const std::string& path, std::string& refusal) {
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                    0600);
    if (fd < 0) {
        refusal = errno == ELOOP ? "it is a link" : std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refusal = "it is not a regular file";
    else if (st.st_nlink != 1)
        refusal = "it has other names (hard links)";
    else if (!ownedByUser(st))
        refusal = "it is not yours";
    else if ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0)
        refusal = "its mode cannot be made 0600";
    if (!refusal.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace pgpengine
