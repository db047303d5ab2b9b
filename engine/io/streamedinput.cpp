#include "engine/io/streamedinput.h"

#include "engine/io/temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpengine {
namespace {

struct Registered {
    std::unique_ptr<StreamedInput> input;
    std::unique_ptr<TempDir> dir; // holds the name the input is read by
};
std::vector<Registered>& registry() {
    static std::vector<Registered> inputs;
    return inputs;
}

std::string baseNameOf(const std::string& name) {
    std::string base = name.substr(name.find_last_of('/') + 1);
    return base.empty() || base == "." || base == ".." ? "input" : base;
}

} // namespace

StreamedInput* StreamedInput::open(int fd, const std::string& name, Opened& why, int& error) {
    why = Opened::Unreadable;
    error = 0;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        return nullptr;
    auto dir = std::make_unique<TempDir>();
    if (!dir->ok()) {
        why = Opened::CannotStore;
        error = errno;
        return nullptr;
    }
    std::unique_ptr<StreamedInput> in(new StreamedInput);
    in->fd_ = fd;
    in->name_ = name;
    in->literal_ = baseNameOf(name);
    in->path_ = dir->file(in->literal_);
    // Without a name the start cannot outlive the process, whatever ends it;
    // the link gives it the input's name, for gpg too.
    in->store_ = openUnnamedFile(dir->path());
    if (in->store_ >= 0) {
        if (symlink(("/proc/self/fd/" + std::to_string(in->store_)).c_str(), in->path_.c_str()) !=
            0) {
            ::close(in->store_);
            in->store_ = -1;
        }
    }
    if (in->store_ < 0)
        in->store_ = ::open(in->path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (in->store_ < 0) {
        why = Opened::CannotStore;
        error = errno;
        return nullptr;
    }
    // A device need never end (/dev/zero): it is read whole now, within the
    // limit, and never handed to gpg as it comes.
    bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    why = device ? in->readWhole() : in->readMore(kLookAhead);
    if (why != Opened::Ok) {
        error = in->error_;
        return nullptr;
    }
    why = Opened::Ok;
    registry().push_back({std::move(in), std::move(dir)});
    return registry().back().input.get();
}

StreamedInput* StreamedInput::find(const std::string& path) {
    for (auto& r : registry())
        if (r.input->path_ == path)
            return r.input.get();
    return nullptr;
}

StreamedInput::Opened StreamedInput::readMore(uint64_t upTo) {
    std::vector<char> block(65536);
    while (!ended_ && stored_ < upTo) {
        ssize_t n = ::read(fd_, block.data(),
                           static_cast<size_t>(std::min<uint64_t>(block.size(), upTo - stored_)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = errno;
            return Opened::Unreadable;
        }
        if (n == 0) {
            ended_ = true;
            break;
        }
        ssize_t put =
            pwrite(store_, block.data(), static_cast<size_t>(n), static_cast<off_t>(stored_));
        if (put != n) {
            error_ = put < 0 ? errno : ENOSPC;
            return Opened::CannotStore;
        }
        stored_ += static_cast<uint64_t>(n);
    }
    return Opened::Ok;
}

StreamedInput::Opened StreamedInput::readWhole() {
    if (handedOver_)
        return Opened::Unreadable;
    if (Opened read = readMore(kCopyLimit); read != Opened::Ok)
        return read;
    if (ended_)
        return Opened::Ok;
    // The limit reached: one byte more tells an input of exactly that size.
    char probe;
    ssize_t n;
    while ((n = ::read(fd_, &probe, 1)) < 0 && errno == EINTR) {
    }
    if (n == 0) {
        ended_ = true;
        return Opened::Ok;
    }
    return n < 0 ? Opened::Unreadable : Opened::TooLong;
}

size_t StreamedInput::nextReadAhead(char* buf, size_t n) {
    if (handed_ >= stored_)
        return 0;
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, stored_ - handed_));
    ssize_t got = pread(store_, buf, want, static_cast<off_t>(handed_));
    if (got <= 0)
        return 0;
    handed_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

} // namespace pgpengine
