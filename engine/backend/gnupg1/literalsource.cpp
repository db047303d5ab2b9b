#include "engine/backend/gnupg1/literalsource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpengine {
namespace {

const size_t kBlock = 64 * 1024;
const uint64_t kLongestLength = 0xFFFFFFFFu;
// An old-format literal packet (tag 11); the low two bits give the form of
// its length: 1, 2 or 4 bytes, or none (to the end of the data).
const unsigned char kLiteralTag = 0x80 | (11 << 2);

std::string systemWhy(int err) {
    return std::strerror(err != 0 ? err : EIO);
}

ssize_t readSome(int fd, char* buf, size_t n) {
    ssize_t got;
    while ((got = ::read(fd, buf, n)) < 0 && errno == EINTR) {
    }
    return got;
}

} // namespace

LiteralSource::LiteralSource(const std::string& path, const std::string& name, bool text,
                             std::string signature)
    : text_(text) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        why_ = systemWhy(errno);
        return;
    }
    if (!measure())
        return;
    pending_ = std::move(signature) + header(name);
}

LiteralSource::~LiteralSource() {
    std::fill(pending_.begin(), pending_.end(), '\0');
    if (fd_ >= 0)
        ::close(fd_);
}

// The length of the literal data: the file's size, or for text the length
// it has made canonical, read once through.
bool LiteralSource::measure() {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        why_ = systemWhy(errno);
        return false;
    }
    if (!text_) {
        length_ = static_cast<uint64_t>(st.st_size);
        return true;
    }
    CanonicalText counting;
    std::string block(kBlock, '\0'), made;
    for (;;) {
        ssize_t got = readSome(fd_, block.data(), block.size());
        if (got < 0) {
            why_ = systemWhy(errno);
            return false;
        }
        if (got == 0)
            break;
        made.clear();
        if (!counting.add(block.data(), static_cast<size_t>(got), made)) {
            why_ = "a text line is longer than GnuPG 1.4 takes (" +
                   std::to_string(CanonicalText::kLongestLine) + " bytes with its line end)";
            return false;
        }
        length_ += made.size();
    }
    std::fill(block.begin(), block.end(), '\0');
    std::fill(made.begin(), made.end(), '\0');
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        why_ = systemWhy(errno);
        return false;
    }
    return true;
}

// The packet's header as gpg1 writes it in PGP 2.6.3's form: the length in
// as few bytes as hold it. Where gpg1 knows no length beforehand (text, an
// empty file) it writes none, and PGP 2.x wrote every literal packet with
// one: such a packet gets four bytes, as PGP 2.x gave it.
std::string LiteralSource::header(const std::string& name) const {
    const std::string shown = name.substr(0, 255);
    const uint64_t body = 1 + 1 + shown.size() + 4 + length_;
    int lengthBytes = body > kLongestLength ? 0 : 4;
    if (!text_ && length_ > 0 && body < 0x100)
        lengthBytes = 1;
    else if (!text_ && length_ > 0 && body < 0x10000)
        lengthBytes = 2;
    const int form = lengthBytes == 0 ? 3 : lengthBytes == 4 ? 2 : lengthBytes - 1;
    std::string h(1, static_cast<char>(kLiteralTag | form));
    for (int i = lengthBytes - 1; i >= 0; --i)
        h += static_cast<char>((body >> (8 * i)) & 0xFF);
    h += text_ ? 't' : 'b';
    h += static_cast<char>(shown.size());
    h += shown;
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    for (int shift = 24; shift >= 0; shift -= 8)
        h += static_cast<char>((now >> shift) & 0xFF);
    return h;
}

void LiteralSource::failBecause(const std::string& why) {
    why_ = why;
    ended_ = true;
}

bool LiteralSource::nextBlock() {
    std::fill(pending_.begin(), pending_.end(), '\0');
    pending_.clear();
    taken_ = 0;
    std::string block(kBlock, '\0');
    const size_t want =
        text_ ? block.size()
              : static_cast<size_t>(std::min<uint64_t>(block.size(), length_ - produced_));
    ssize_t got = want > 0 ? readSome(fd_, block.data(), want) : 0;
    if (got < 0) {
        failBecause(systemWhy(errno));
    } else if (got == 0) {
        ended_ = true;
        // The data must be as long as its header said.
        if (produced_ != length_)
            failBecause("the input changed while it was read");
    } else if (!text_) {
        pending_.assign(block.data(), static_cast<size_t>(got));
    } else if (!canonical_.add(block.data(), static_cast<size_t>(got), pending_) ||
               produced_ + pending_.size() > length_) {
        failBecause("the input changed while it was read");
    }
    std::fill(block.begin(), block.end(), '\0');
    produced_ += pending_.size();
    return !ended_;
}

size_t LiteralSource::read(char* buf, size_t n) {
    if (fd_ < 0 || !why_.empty())
        return 0;
    while (taken_ >= pending_.size())
        if (ended_ || !nextBlock())
            return 0;
    const size_t given = std::min(n, pending_.size() - taken_);
    std::memcpy(buf, pending_.data() + taken_, given);
    taken_ += given;
    return given;
}

} // namespace pgpengine
