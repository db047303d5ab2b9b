#include "engine/packets/source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpengine {

uint64_t ByteSource::skip(uint64_t n) {
    char buf[8192];
    uint64_t done = 0;
    while (done < n) {
        size_t got = read(buf, static_cast<size_t>(std::min<uint64_t>(n - done, sizeof buf)));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

size_t StringSource::read(char* buf, size_t n) {
    n = std::min(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

uint64_t StringSource::skip(uint64_t n) {
    uint64_t done = std::min<uint64_t>(n, data_.size() - pos_);
    pos_ += static_cast<size_t>(done);
    return done;
}

FileSource::FileSource(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

FileSource::~FileSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileSource::seekTo(uint64_t offset) {
    begin_ = end_ = 0;
    return fd_ >= 0 && lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool FileSource::refill() {
    begin_ = end_ = 0;
    if (fd_ < 0)
        return false;
    for (;;) {
        ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail();
        if (got <= 0)
            return false;
        end_ = static_cast<size_t>(got);
        return true;
    }
}

size_t FileSource::read(char* buf, size_t n) {
    // A read of a buffer's size or more needs no copy through the buffer.
    if (begin_ == end_ && n >= sizeof buffer_ && fd_ >= 0) {
        for (;;) {
            ssize_t got = ::read(fd_, buf, n);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                fail();
            return got > 0 ? static_cast<size_t>(got) : 0;
        }
    }
    if (begin_ == end_ && !refill())
        return 0;
    n = std::min(n, end_ - begin_);
    std::memcpy(buf, buffer_ + begin_, n);
    begin_ += n;
    return n;
}

uint64_t FileSource::skip(uint64_t n) {
    uint64_t buffered = std::min<uint64_t>(n, end_ - begin_);
    begin_ += static_cast<size_t>(buffered);
    if (buffered == n || fd_ < 0)
        return buffered;
    // Past the buffer: seek where the file allows it, never beyond its end.
    struct stat st;
    off_t here = lseek(fd_, 0, SEEK_CUR);
    if (here >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        uint64_t left = st.st_size > here ? static_cast<uint64_t>(st.st_size - here) : 0;
        uint64_t step = std::min(n - buffered, left);
        if (lseek(fd_, static_cast<off_t>(step), SEEK_CUR) >= 0)
            return buffered + step;
    }
    return buffered + ByteSource::skip(n - buffered);
}

bool readExactly(ByteSource& in, char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        size_t got = in.read(buf + done, n - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

std::string readUpTo(ByteSource& in, size_t max) {
    std::string out;
    char buf[8192];
    while (out.size() < max) {
        size_t got = in.read(buf, std::min(sizeof buf, max - out.size()));
        if (got == 0)
            break;
        out.append(buf, got);
    }
    return out;
}

bool LineReader::next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (begin_ == end_) {
            begin_ = 0;
            end_ = in_.read(buffer_, sizeof buffer_);
            if (end_ == 0)
                return any;
        }
        any = true;
        const char* start = buffer_ + begin_;
        size_t room = std::min(end_ - begin_, maxLine_ - line.size());
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', room));
        if (nl) {
            line.append(start, static_cast<size_t>(nl - start));
            begin_ += static_cast<size_t>(nl - start) + 1;
            consumed_ += static_cast<uint64_t>(nl - start) + 1;
            return true;
        }
        line.append(start, room);
        begin_ += room;
        consumed_ += room;
        if (line.size() == maxLine_)
            return true;
    }
}

} // namespace pgpengine
