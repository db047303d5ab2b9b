#include "editor/wipe.h"
#include "app/velum.h"
#include "editor/askfile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const uchar wipeHistory = 103;
const size_t zeroBlock = 64 * 1024;

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno) + ".";
}

bool overwriteWithZeros(int fd, off_t length) {
    std::vector<char> zeros(zeroBlock, 0);
    off_t done = 0;
    while (done < length) {
        size_t n = size_t(std::min<off_t>(off_t(zeros.size()), length - done));
        ssize_t w = ::pwrite(fd, zeros.data(), n, done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += w;
    }
    return true;
}
} // namespace

std::string wipeFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return failure("Cannot find", path);
    if (!S_ISREG(st.st_mode))
        return "Only a regular file can be wiped; " + path + " is not one.";
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failure("Cannot open", path);
    std::string error;
    if (!overwriteWithZeros(fd, st.st_size))
        error = failure("Cannot overwrite", path);
    else if (::fsync(fd) != 0)
        error = failure("Cannot write to the disk", path);
    else if (::ftruncate(fd, 0) != 0)
        error = failure("Cannot truncate", path);
    if (::close(fd) != 0 && error.empty())
        error = failure("Cannot write to the disk", path);
    if (error.empty() && ::unlink(path.c_str()) != 0)
        error = failure("Cannot delete", path);
    return error;
}

void TMyApp::WipeFile() {
    std::string file = askFileName("Wipe File", wipeHistory);
    if (file.empty())
        return;
    std::string question =
        "Wipe " + file + "? Its contents will be overwritten and the file deleted.";
    if (messageBox(question.c_str(), mfConfirmation | mfYesButton | mfNoButton) != cmYes)
        return;
    std::string error = wipeFile(file);
    if (!error.empty())
        doEditDialog(erMyError, error.c_str());
}
