#include "engine/io/files.h"

#include "engine/io/ownership.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

} // namespace

bool writeFailed(int err) {
    gWriteError = err != 0 ? err : EIO;
    return false;
}

bool closeWritten(int fd, bool ok) {
    int err = errno;
    if (::close(fd) != 0 && ok)
        return writeFailed(errno);
    errno = err;
    return ok;
}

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

// Read in large pieces into a string sized once from the file's length: a
// ring of 1,000 keys went through a stream iterator a character at a time.
// A read error ends the text there, as a stream's would.
std::optional<std::string> readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char piece[65536];
    for (;;) {
        ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        data.append(piece, static_cast<size_t>(got));
    }
    ::close(fd);
    return data;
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

} // namespace pgpengine
