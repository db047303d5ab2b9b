#include "engine/io/wipe.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpengine {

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

} // namespace pgpengine
