#include "engine/io/files.h"

#include "engine/io/naming.h"
#include "engine/io/ownership.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace pgpengine {

namespace {

// Why the last write of these helpers failed: an errno value, 0 when none did.
thread_local int gWriteError = 0;

bool writeFailed(int err) {
    gWriteError = err != 0 ? err : EIO;
    return false;
}

// Closes a descriptor that was written: a file system may report a failed
// write only here (or at fsync).
bool closeWritten(int fd, bool ok) {
    int err = errno;
    if (::close(fd) != 0 && ok)
        return writeFailed(errno);
    errno = err;
    return ok;
}

} // namespace

int lastWriteError() {
    return gWriteError;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isReadableKind(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return writeFailed(errno);
    return closeWritten(fd, writeFully(fd, data.data(), data.size()));
}

namespace {

// Appends `data` to the file open on `fd` (then closed) whole or not at all:
// a write that fails part way (a full disk) is cut off again, so the file
// keeps exactly what it held.
bool appendWholeTo(int fd, const std::string& data) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return writeFailed(err);
    }
    bool ok = lseek(fd, 0, SEEK_END) == st.st_size && writeFully(fd, data.data(), data.size());
    if (ok && ::fsync(fd) != 0)
        ok = writeFailed(errno);
    if (!ok) {
        int err = gWriteError;
        if (ftruncate(fd, st.st_size) == 0)
            (void)::fsync(fd);
        gWriteError = err;
    }
    return closeWritten(fd, ok);
}

} // namespace

bool appendFile(const std::string& path, const std::string& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return writeFailed(errno);
    return appendWholeTo(fd, data);
}

bool replaceFile(const std::string& path, const std::string& data, unsigned newMode) {
    struct stat st;
    const mode_t mode = stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : newMode;
    std::string temp = path + ".new-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, mode) == 0 && writeFully(fd, data.data(), data.size()) && fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

bool appendPrivateFile(const std::string& path, const std::string& data, std::string& refusal) {
    int fd = openPrivateForAppend(path, refusal);
    if (fd < 0)
        return false;
    return appendWholeTo(fd, data);
}

bool writeFully(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return writeFailed(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeStandardOutput(const std::string& data) {
    return writeFully(1, data.data(), data.size());
}

std::optional<FileId> fileId(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

namespace {

// Where a result for `target` goes: the file at the end of its symbolic
// links, so that a link is written through and never replaced; or, for a
// device, a pipe or a descriptor (/dev/stdout), the name to open and write
// into.
struct Destination {
    std::string path;
    bool writtenInto = false;
};

Destination destinationOf(const std::string& target) {
    Destination d{target};
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(d.path.c_str(), &st) != 0)
            return d;
        if (!S_ISLNK(st.st_mode)) {
            d.writtenInto = !S_ISREG(st.st_mode);
            return d;
        }
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        ssize_t n = readlink(d.path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size())
            return d;
        std::string link(buf.data(), static_cast<size_t>(n));
        // A descriptor's link names an open file, not a place for a new one.
        if (link.rfind("/proc/", 0) == 0 || link.rfind("/dev/fd/", 0) == 0) {
            d.writtenInto = true;
            return d;
        }
        d.path = link[0] == '/' ? link : dirName(d.path) + "/" + link;
    }
    d.writtenInto = true; // a loop of links: opening it fails and says so
    return d;
}

} // namespace

namespace {

const char kBesidePrefix[] = ".pgp-";
const char kDirPrefix[] = "pgp-work-";
const size_t kRandomPart = 6; // as mkstemp's XXXXXX

// Fixed storage: the signal handler must not touch the heap.
const int kMaxTemps = 64;
struct TempEntry {
    char path[4096];
    int fd;     // held open (and locked) while the file is ours
    bool named; // false: O_TMPFILE, it goes with the process
    bool dir;   // a TempDir
    volatile bool live;
};
TempEntry gTemps[kMaxTemps];
volatile int gTempCount = 0;

TempEntry* remember(const std::string& path, int fd, bool named, bool dir) {
    if (path.size() >= sizeof gTemps[0].path)
        return nullptr;
    for (int i = 0; i < gTempCount; ++i)
        if (!gTemps[i].live) {
            std::memcpy(gTemps[i].path, path.c_str(), path.size() + 1);
            gTemps[i].fd = fd;
            gTemps[i].named = named;
            gTemps[i].dir = dir;
            gTemps[i].live = true;
            return &gTemps[i];
        }
    if (gTempCount >= kMaxTemps)
        return nullptr;
    TempEntry& e = gTemps[gTempCount];
    std::memcpy(e.path, path.c_str(), path.size() + 1);
    e.fd = fd;
    e.named = named;
    e.dir = dir;
    e.live = true;
    gTempCount = gTempCount + 1;
    return &e;
}

TempEntry* findTemp(const std::string& path) {
    for (int i = 0; i < gTempCount; ++i)
        if (gTemps[i].live && path == gTemps[i].path)
            return &gTemps[i];
    return nullptr;
}

void forget(TempEntry* e) {
    if (!e)
        return;
    e->live = false;
    if (e->fd >= 0)
        ::close(e->fd);
    e->fd = -1;
}

// The signals that end the process through removeTempFiles: held off while a
// result is being moved into place, so that it is never half done.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

// Empties a directory of ours with system calls only (signal-safe): read
// from the start again until nothing is left, as removing entries while
// reading may skip some.
void removeDirectoryContents(int dirFd) {
    alignas(8) char buf[4096];
    for (int pass = 0; pass < 100; ++pass) {
        bool removed = false;
        lseek(dirFd, 0, SEEK_SET);
        long n;
        while ((n = syscall(SYS_getdents64, dirFd, buf, sizeof buf)) > 0) {
            for (long at = 0; at < n;) {
                const char* entry = buf + at; // d_ino, d_off, d_reclen, d_type, d_name
                unsigned short length;
                std::memcpy(&length, entry + 16, sizeof length);
                const char* name = entry + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                    removed = unlinkat(dirFd, name, 0) == 0 || removed;
                at += length;
            }
        }
        if (!removed)
            return;
    }
}

bool ourTempName(const char* name, const char* prefix) {
    size_t p = std::strlen(prefix);
    if (std::strncmp(name, prefix, p) != 0 || std::strlen(name) != p + kRandomPart)
        return false;
    for (const char* c = name + p; *c; ++c)
        if (!isalnum(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

bool sameFile(int fd, const std::string& path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Overwrites the regular files of a directory of ours: what a killed run
// left there may be plaintext, which unlinking alone leaves on the disk.
void overwriteDirectoryFiles(int dirFd) {
    int listing = dup(dirFd);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    rewinddir(d);
    while (struct dirent* e = readdir(d)) {
        int fd = openat(dirFd, e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            overwriteFile(fd);
        ::close(fd);
    }
    closedir(d);
}

// Removes temporaries of ours in `dir` whose process is gone: every live one
// is held locked by the run that made it.
void sweepStale(const std::string& dir, const char* prefix, bool directories) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (ourTempName(e->d_name, prefix))
            names.push_back(e->d_name);
    closedir(d);
    for (const auto& name : names) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid() ||
            (directories ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                          (directories ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        if (sameFile(fd, path) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (directories) {
                overwriteDirectoryFiles(fd);
                removeDirectoryContents(fd);
                rmdir(path.c_str());
            } else {
                unlink(path.c_str());
            }
        }
        ::close(fd);
    }
}

std::string randomName(const char* prefix) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string name = prefix;
    for (size_t i = 0; i < kRandomPart; ++i)
        name += alphabet[random() % (sizeof alphabet - 1)];
    return name;
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Moves a descriptor above the standard three, where a child's redirections
// cannot cover it.
int aboveStandard(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    int moved = fcntl(fd, F_DUPFD, 3);
    ::close(fd);
    return moved;
}

// A file without a name, left open (not close-on-exec) so that gpg and the
// pager reach it by its /proc path.
std::optional<std::string> makeUnnamed(const std::string& dir) {
    int fd = aboveStandard(::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600));
    if (fd < 0)
        return std::nullopt;
    std::string path = procPath(fd);
    if (access(path.c_str(), W_OK) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        !remember(path, fd, false, false)) {
        ::close(fd);
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> makeNamed(const std::string& dir) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string pattern = dir + "/" + kBesidePrefix + "XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        int fd = aboveStandard(mkostemp(buf.data(), O_CLOEXEC));
        if (fd < 0)
            return std::nullopt;
        std::string path = buf.data();
        // Locked and still ours: a sweep by another run may have taken it
        // in the moment between.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            if (remember(path, fd, true, false))
                return path;
            unlink(path.c_str());
            ::close(fd);
            return std::nullopt;
        }
        ::close(fd);
    }
    return std::nullopt;
}

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A name of our own beside `target` for the temporary file, then renamed
// over it: the way to replace a file with one that has no name yet.
bool linkOver(int fd, const std::string& target) {
    std::string from = procPath(fd);
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = dirName(target) + "/" + randomName(kBesidePrefix);
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (rename(name.c_str(), target.c_str()) == 0)
            return true;
        int err = errno;
        unlink(name.c_str());
        errno = err;
        return false;
    }
    return false;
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

void removeTempFiles() {
    for (int i = 0; i < gTempCount; ++i) {
        TempEntry& e = gTemps[i];
        if (!e.live || !e.named)
            continue;
        if (e.dir) {
            int fd = ::open(e.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (fd >= 0) {
                removeDirectoryContents(fd);
                ::close(fd);
            }
            rmdir(e.path);
        } else {
            unlink(e.path);
        }
    }
}

int openUnnamedFile(const std::string& dir) {
    return aboveStandard(::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600));
}

std::optional<std::string> makeTempBeside(const std::string& target) {
    Destination to = destinationOf(target);
    std::string dir = to.writtenInto ? std::string(".") : dirName(to.path);
    // Once a directory a run: the armour parts of one output are many
    // temporaries in one directory, which would be read again for each.
    static std::set<std::string> swept;
    if (swept.insert(dir).second)
        sweepStale(dir, kBesidePrefix, false);
    if (auto unnamed = makeUnnamed(dir))
        return unnamed;
    auto named = makeNamed(dir);
    if (!named)
        writeFailed(errno);
    return named;
}

void discardTemp(const std::string& temp) {
    SignalsHeld held;
    TempEntry* e = findTemp(temp);
    if (!e || e->named)
        unlink(temp.c_str());
    forget(e);
}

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

bool publish(const std::string& temp, const std::string& target) {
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
    bool ok = flushTemp(e, temp);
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
    if (!ok && gWriteError == EXDEV) {
        // On another file system: copied to a temporary beside the target
        // first, so that the target is replaced whole or not at all.
        auto beside = makeTempBeside(real);
        int out = beside ? ::open(beside->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
        ok = out >= 0 && closeWritten(out, copyTempInto(temp, out)) && publish(*beside, real);
        if (!ok && beside)
            discardTemp(*beside);
    }
    int err = gWriteError;
    if (named && (!ok || exists(temp)) && temp.rfind("/proc/", 0) != 0)
        unlink(temp.c_str());
    forget(e);
    gWriteError = err;
    return ok;
}

bool overwriteFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    std::mt19937_64 random{std::random_device{}()};
    std::vector<unsigned char> block(65536);
    off_t left = st.st_size;
    bool ok = true;
    while (left > 0 && ok) {
        for (auto& b : block)
            b = static_cast<unsigned char>(random());
        size_t n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(block.size())));
        ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
        left -= static_cast<off_t>(n);
    }
    return fsync(fd) == 0 && ok;
}

bool wipeFile(const std::string& path) {
    // Only a regular file holds data to overwrite: a pipe or a device is
    // neither opened for writing (which could wait for a reader) nor removed.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    bool ok = overwriteFile(fd);
    close(fd);
    return ok && unlink(path.c_str()) == 0;
}

namespace {
const size_t kTextTestBytes = 8192;
} // namespace

bool fileLooksLikeText(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string start(kTextTestBytes, '\0');
    size_t have = 0;
    bool ok = true;
    while (have < start.size()) {
        ssize_t n = ::read(fd, &start[have], start.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    start.resize(have);
    return ok && looksLikeText(start);
}

bool looksLikeText(const std::string& data) {
    size_t odd = 0;
    size_t n = std::min<size_t>(data.size(), kTextTestBytes);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0)
            return false;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1b)
            ++odd;
    }
    return odd * 10 <= n;
}

namespace {

std::string temporaryBase() {
    const char* env = getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

} // namespace

TempDir::TempDir() : TempDir(temporaryBase()) {}

TempDir::TempDir(const std::string& base) {
    sweepStale(base, kDirPrefix, true);
    for (int attempt = 0; attempt < 10 && path_.empty(); ++attempt) {
        std::string pattern = base + "/" + kDirPrefix + "XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            writeFailed(errno);
            return;
        }
        int fd = ::open(buf.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, buf.data()) &&
            remember(buf.data(), -1, true, true)) {
            path_ = buf.data();
            lock_ = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
}

TempDir::~TempDir() {
    if (path_.empty())
        return;
    {
        SignalsHeld held;
        removeDirectoryContents(lock_);
        rmdir(path_.c_str());
        forget(findTemp(path_));
    }
    ::close(lock_);
}

} // namespace pgpengine
