#ifndef PLATFORM_TEXTFILE_H
#define PLATFORM_TEXTFILE_H

#include <cstdio>
#include <memory>
#include <string>

// Text files as DOS keeps them, on every platform, so that a file moves
// between DOS and here unchanged: reading drops every CR and stops at a
// Ctrl-Z; writing turns every LF into CR LF.

const char ctrlZ = 0x1A;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file for reading; null with errno set when it cannot be read (it
// is missing, not permitted, or a directory).
FileHandle openForReading(const std::string& path);

// Reads bytes from a file with the text-mode rules. Once the data has ended
// (end of file, a Ctrl-Z, or a read error) every further get() gives EOF.
class TextReader {
public:
    explicit TextReader(std::FILE* file) : file_(file) {}

    // The next byte (0 to 255) of the data, or EOF.
    int get();
    bool ended() const { return ended_; }

private:
    std::FILE* file_;
    bool ended_ = false;
};

// The text with every LF turned into CR LF.
std::string toDosText(const std::string& text);

enum class WriteResult { ok, openFailed, writeFailed };

// Creates or empties the file and writes the text in text mode. openFailed
// means nothing was written; writeFailed that the file was opened but the
// text did not all reach it (a full disk).
WriteResult writeTextFile(const std::string& path, const std::string& text);

#endif
