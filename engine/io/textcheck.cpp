#include "engine/io/textcheck.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pgpengine {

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

} // namespace pgpengine
