#include "engine/io/temporaries.h"

#include "engine/io/files.h"
#include "engine/io/naming.h"
#include "engine/io/tempregistry.h"
#include "engine/io/wipe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpengine {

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

namespace {

const char kBesidePrefix[] = ".pgp-";
const char kDirPrefix[] = "pgp-work-";
const size_t kRandomPart = 6; // as mkstemp's XXXXXX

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

std::string temporaryBase() {
    const char* env = getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

} // namespace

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
