// An input that yields its data once (standard input, a pipe) is not copied
// whole before gpg starts: its first bytes are read ahead into a private file
// without a name, where the commands look at them to tell what the input
// holds, and gpg is handed those bytes and then the rest as it reads them.
// A command that must read the input more than once has the rest copied
// after them, up to a limit; a device, which need never end, is copied so
// from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pgpengine {

class StreamedInput {
public:
    static constexpr size_t kLookAhead = 1 << 20;
    static constexpr uint64_t kCopyLimit = 64ull << 20;

    enum class Opened { Ok, Unreadable, TooLong, CannotStore };
    // Takes the input on `fd` (kept open, and closed at the end unless it is
    // standard input), known to the user as `name`; the file's path is
    // named after the input's base name, which gpg records in what it makes.
    // A device is read whole at once, up to kCopyLimit (TooLong beyond).
    // Nullptr, with `why` and the system's `error`, when it cannot be read
    // or stored.
    static StreamedInput* open(int fd, const std::string& name, Opened& why, int& error);

    // The input registered under `path` (a path() of ours), or nullptr.
    static StreamedInput* find(const std::string& path);

    // Where the commands read the input: all of it once ended(), its start
    // before.
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    // The base name gpg records as the data's file name.
    const std::string& literalName() const { return literal_; }
    // Whether path() holds the whole input.
    bool ended() const { return ended_; }
    // Whether the rest was handed to gpg already: the input can be read
    // again by no one.
    bool handedOver() const { return handedOver_; }

    // Copies the rest of the input after its start, up to kCopyLimit in
    // all, so that path() holds it whole; TooLong when it goes on beyond.
    Opened readWhole();

    // For the one gpg run that reads the input on its standard input: the
    // bytes read ahead come first (through nextReadAhead), then the rest
    // from liveDescriptor(). Marks the input handed over.
    void handOver() { handedOver_ = true; }
    // Up to `n` bytes of the start not yet handed over; 0 once all are.
    size_t nextReadAhead(char* buf, size_t n);
    int liveDescriptor() const { return fd_; }
    // The system's error of the last failure to read or store (errno).
    int error() const { return error_; }

private:
    StreamedInput() = default;
    Opened readMore(uint64_t upTo);

    int fd_ = -1;    // the input itself
    int store_ = -1; // the file the start (or all) is read into
    uint64_t stored_ = 0;
    uint64_t handed_ = 0; // of the stored bytes, how many went to gpg
    bool ended_ = false;
    bool handedOver_ = false;
    int error_ = 0;
    std::string path_, name_, literal_;
};

} // namespace pgpengine
