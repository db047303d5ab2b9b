#include "engine/io/publish.h"

#include "engine/io/files.h"
#include "engine/io/tempregistry.h"
#include "engine/io/temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpengine {

namespace {

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Copies the temporary file into `out`, a block at a time.
bool copyTempInto(const std::string& temp, int out) {
    int in = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::vector<char> block(65536);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeFully(out, block.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

const int kPipeGraceSeconds = 5;

} // namespace

int openPipeForWriting(const std::string& path, int seconds) {
    for (int waited = 0;; ++waited) {
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO)
            return -1;
        if (seconds >= 0 && waited >= seconds * 20)
            return -1;
        poll(nullptr, 0, 50);
    }
}

bool isPipe(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool publishInto(const std::string& temp, int fd) {
    bool ok = fd >= 0 ? copyTempInto(temp, fd) : writeFailed(errno);
    if (fd >= 0)
        ok = closeWritten(fd, ok);
    discardTemp(temp);
    return ok;
}

namespace {

// The temporary file's data on the disk before it takes the target's name: a
// file system that reports a full disk late (at fsync or close) must do so
// while the old file is still in place.
bool flushTemp(TempEntry* e, const std::string& temp) {
    int fd = e ? e->fd : ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return writeFailed(errno);
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || writeFailed(errno);
    if (!e)
        ::close(fd);
    return ok;
}

// Gives the temporary file the target's mode (and owner where allowed).
void takeOverMode(int fd, bool present, const struct stat& st) {
    mode_t mode = present ? st.st_mode & 07777 : 0666 & ~currentUmask();
    fchmod(fd, mode);
    if (present && (st.st_uid != geteuid() || st.st_gid != getegid()))
        (void)!fchown(fd, st.st_uid, st.st_gid);
}

} // namespace

bool flushFileSystemOf(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return writeFailed(errno);
    bool ok = syncfs(fd) == 0 || writeFailed(errno);
    ::close(fd);
    return ok;
}

bool publish(const std::string& temp, const std::string& target, bool flushed) {
    Destination to = destinationOf(target);
    const std::string& real = to.path;
    if (to.writtenInto)
        return publishInto(temp, isPipe(real)
                                     ? openPipeForWriting(real, kPipeGraceSeconds)
                                     : ::open(real.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    struct stat st;
    bool present = stat(real.c_str(), &st) == 0;

    SignalsHeld held;
    TempEntry* e = findTemp(temp);
    bool named = !e || e->named;
    bool ok = flushed || flushTemp(e, temp);
    if (ok) {
        int fd = e ? e->fd : ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            takeOverMode(fd, present, st);
        ok = !named ? linkOver(fd, real) : rename(temp.c_str(), real.c_str()) == 0;
        if (!ok)
            writeFailed(errno);
        if (!e && fd >= 0)
            ::close(fd);
    }
    if (!ok && lastWriteError() == EXDEV) {
        // On another file system: copied to a temporary beside the target
        // first, so that the target is replaced whole or not at all.
        auto beside = makeTempBeside(real);
        int out = beside ? ::open(beside->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
        ok = out >= 0 && closeWritten(out, copyTempInto(temp, out)) && publish(*beside, real);
        if (!ok && beside)
            discardTemp(*beside);
    }
    if (named && (!ok || exists(temp)) && temp.rfind("/proc/", 0) != 0)
        unlink(temp.c_str());
    forget(e);
    return ok;
}

} // namespace pgpengine
