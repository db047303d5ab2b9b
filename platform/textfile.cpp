#include "platform/textfile.h"

#include "platform/safesave.h"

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

} // namespace

WriteResult writeTextFile(const std::string& path, const std::string& text) {
    const std::string target = saveTargetOf(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A file that may not be written is not replaced either.
    if (exists &&
        (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        return WriteResult::writeFailed;
    const std::string dos = toDosText(text);
    switch (saveReplacing(target, exists ? &st : nullptr,
                          [&](int fd) { return writeAll(fd, dos); })) {
    case SaveOutcome::saved:
        return WriteResult::ok;
    case SaveOutcome::noTemporary:
        return WriteResult::openFailed;
    case SaveOutcome::failed:
        break;
    }
    return WriteResult::writeFailed;
}
