#include "platform/textfile.h"

#include "platform/savetemporary.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileHandle openForReading(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileHandle();
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    std::FILE* file = error == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        if (error == 0)
            error = errno;
        ::close(fd);
        errno = error;
    }
    return FileHandle(file);
}

int TextReader::get() {
    while (!ended_) {
        int c = std::fgetc(file_);
        if (c == EOF || c == ctrlZ)
            ended_ = true;
        else if (c != '\r')
            return c;
    }
    return EOF;
}

std::string toDosText(const std::string& text) {
    std::string dos;
    dos.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            dos += '\r';
        dos += c;
    }
    return dos;
}

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The file that path names: a symbolic link is followed, so that it stays
// a link. A link to nothing is replaced itself.
std::string targetOf(const std::string& path) {
    struct stat st;
    char real[PATH_MAX];
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
        return real;
    return path;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

WriteResult writeTextFile(const std::string& path, const std::string& text) {
    const std::string target = targetOf(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A file that may not be written is not replaced either.
    if (exists &&
        (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        return WriteResult::writeFailed;

    std::string temporary;
    int fd = createSaveTemporary(target, temporary);
    if (fd < 0)
        return WriteResult::openFailed;
    bool written = writeAll(fd, toDosText(text));
    if (exists) {
        // The owner first: changing it may clear the set-id bits of the mode.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            // Only root may give the new file the old one's owner; for anyone
            // else it stays the writer's.
            int given = ::fchown(fd, st.st_uid, st.st_gid);
            (void)given; // a cast alone does not quiet warn_unused_result
        }
        written = ::fchmod(fd, st.st_mode & 07777) == 0 && written;
    } else {
        written = ::fchmod(fd, newFileMode()) == 0 && written;
    }
    // A file system that cannot sync says EINVAL; a full or failing disk
    // says so here too.
    written = written && (::fsync(fd) == 0 || errno == EINVAL);
    written = ::close(fd) == 0 && written;
    written = written && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return WriteResult::writeFailed;
    }
    // The new name on the disk too; a directory that cannot be synced is
    // no reason to call the save failed.
    int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return WriteResult::ok;
}
