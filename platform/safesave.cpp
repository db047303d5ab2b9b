#include "platform/safesave.h"

#include "platform/savetemporary.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The old file's owner and mode, or a new file's mode.
bool takeOwnerAndMode(int fd, const struct stat* old) {
    if (!old)
        return ::fchmod(fd, newFileMode()) == 0;
    // The owner first: changing it may clear the set-id bits of the mode.
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
        // Only root may give the new file the old one's owner; for anyone
        // else it stays the writer's.
        int given = ::fchown(fd, old->st_uid, old->st_gid);
        (void)given; // a cast alone does not quiet warn_unused_result
    }
    return ::fchmod(fd, old->st_mode & 07777) == 0;
}

// Makes a rename reach the disk; a directory that cannot be synced is no
// reason to call the save failed.
void syncDirectoryOf(const std::string& path) {
    int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

} // namespace

std::string saveTargetOf(const std::string& path) {
    struct stat st;
    char real[PATH_MAX];
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
        return real;
    return path;
}

mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

SaveOutcome saveReplacing(const std::string& target, const struct stat* old,
                          const std::function<bool(int fd)>& write,
                          const std::function<void()>& beforeRename) {
    std::string temporary;
    int fd = createSaveTemporary(target, temporary);
    if (fd < 0)
        return SaveOutcome::noTemporary;
    bool ok = write(fd);
    ok = takeOwnerAndMode(fd, old) && ok;
    // A file system that cannot sync says EINVAL; a full or failing disk
    // says so here too.
    ok = ok && (::fsync(fd) == 0 || errno == EINVAL);
    ok = ::close(fd) == 0 && ok;
    if (ok && beforeRename)
        beforeRename();
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return SaveOutcome::failed;
    }
    syncDirectoryOf(target);
    return SaveOutcome::saved;
}
