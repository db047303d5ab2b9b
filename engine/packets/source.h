// Byte streams the packet code reads from: a string, an open file, and (in
// decompress.h and armor.h) the inflated or de-armoured form of another
// stream. Reading through a stream keeps memory bounded whatever the size of
// the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pgpengine {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Up to `n` bytes into `buf`; 0 at the end of the data (or on damage,
    // which failed() then tells).
    virtual size_t read(char* buf, size_t n) = 0;
    // Passes over up to `n` bytes; how many there were.
    virtual uint64_t skip(uint64_t n);
    // True when skip() seeks instead of reading what it passes over.
    virtual bool seeks() const { return false; }

    bool failed() const { return failed_; }

protected:
    void fail() { failed_ = true; }

private:
    bool failed_ = false;
};

// Reads a string that must outlive it (it is not copied).
class StringSource : public ByteSource {
public:
    explicit StringSource(const std::string& data) : data_(data) {}
    size_t read(char* buf, size_t n) override;
    uint64_t skip(uint64_t n) override;

private:
    const std::string& data_;
    size_t pos_ = 0;
};

// A file read in blocks; skipping seeks.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    // Reads `fd`, which it closes.
    explicit FileSource(int fd) : fd_(fd) {}
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    size_t read(char* buf, size_t n) override;
    uint64_t skip(uint64_t n) override;
    bool seeks() const override { return true; }
    // Reads on from `offset` of the file; false when it cannot seek there.
    bool seekTo(uint64_t offset);

private:
    bool refill();

    int fd_ = -1;
    char buffer_[65536];
    size_t begin_ = 0, end_ = 0;
};

// Reads exactly `n` bytes; false when the data ends first.
bool readExactly(ByteSource& in, char* buf, size_t n);

// Up to `max` bytes of `in`, from where it stands.
std::string readUpTo(ByteSource& in, size_t max);

// Reads a text one line at a time; a line longer than `maxLine` comes in
// pieces of that length, so that no line of a binary file can take much
// memory.
class LineReader {
public:
    explicit LineReader(ByteSource& in, size_t maxLine = 4096) : in_(in), maxLine_(maxLine) {}
    // The next line without its "\n"; false at the end.
    bool next(std::string& line);
    // The bytes taken so far, line ends included: where the next line starts.
    uint64_t consumed() const { return consumed_; }

private:
    ByteSource& in_;
    size_t maxLine_;
    uint64_t consumed_ = 0;
    char buffer_[8192];
    size_t begin_ = 0, end_ = 0;
};

} // namespace pgpengine
