// Plain files: existence and kind, reading, writing, appending and replacing
// whole, and why the last write failed. Temporaries and publishing, wiping
// and the text test have headers of their own.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace pgpengine {

bool exists(const std::string& path);

// Why the last failed write of these helpers failed (an errno value: ENOSPC
// for a full disk), 0 when none has.
int lastWriteError();
// For the io helpers: records `err` (EIO for none) as lastWriteError's
// answer and returns false, so that a failed step is `return writeFailed(errno)`.
bool writeFailed(int err);
// Closes a descriptor that was written: a file system may report a failed
// write only here (or at fsync). `ok` is what the writing came to.
bool closeWritten(int fd, bool ok);
bool isRegularFile(const std::string& path);
// Whether `path` names something data can be read from: a regular file, a
// pipe or a device (through any links), not a directory.
bool isReadableKind(const std::string& path);
std::optional<std::string> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& data);
// Appends all of `data` or nothing: when a write fails part way, the file is
// cut back to what it held.
bool appendFile(const std::string& path, const std::string& data);
// Appends to `path` for secret keys: only to a regular file of the user's
// with no other name, reached without a link, made mode 0600 (see
// openPrivateForAppend); false with `refusal` set when it is not one, empty
// when the writing failed.
bool appendPrivateFile(const std::string& path, const std::string& data, std::string& refusal);
// Replaces the file at `path` with `data` in one step (a new file beside
// it, renamed over it), so that a reader sees the old or the new file,
// never part of one. An existing file keeps its mode; a new one gets
// `newMode`.
bool replaceFile(const std::string& path, const std::string& data, unsigned newMode);

// Writes `data` to standard output (descriptor 1) whole; false when it
// could not.
bool writeStandardOutput(const std::string& data);

// All of `data` into `fd`, however the system splits the writes; false on an
// error or when nothing more can be written.
bool writeFully(int fd, const char* data, size_t size);

// Which file a name reaches (through any symbolic links): two names are the
// same file when device and inode agree, whatever their spelling.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
    bool operator!=(const FileId& o) const { return !(*this == o); }
};
std::optional<FileId> fileId(const std::string& path);

} // namespace pgpengine
