// File helpers: existence, temporary files that become results by rename or
// link (and leave nothing behind when the process dies), PGP's wipe, and the
// text-or-binary test.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace pgpengine {

bool exists(const std::string& path);

// Why the last failed write of these helpers failed (an errno value: ENOSPC
// for a full disk), 0 when none has.
int lastWriteError();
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

// A new empty file for a result bound for `target`, mode 0600, made where it
// can be moved over the target (beside it, or beside what a link names; the
// current directory for devices and pipes). Where the file system allows it
// the file has no name: the path returned is /proc/self/fd/N, open in this
// process and in the programs it starts, and nothing is left of it if the
// process dies. Elsewhere it is ".pgp-XXXXXX", held locked while this process
// lives, so that a later run can tell a stale one and remove it.
std::optional<std::string> makeTempBeside(const std::string& target);

// A new private file without a name in `dir`, open for reading and writing
// on the descriptor returned (above the standard three, and left open in the
// programs this process starts, which reach it as /proc/self/fd/N): nothing
// of it outlives the process. -1 where the file system has no such files.
int openUnnamedFile(const std::string& dir);

// Drops a temporary file of makeTempBeside that is not wanted.
void discardTemp(const std::string& temp);

// Removes every named temporary file made so far that still exists; safe to
// call from a signal handler, so that an interrupted run leaves no plaintext.
void removeTempFiles();

// Moves a finished temporary file to its final name, once its data is on the
// disk: the target is replaced whole or not at all, and on failure the
// temporary is gone. A link is written through to its target; an existing
// file keeps its mode (and owner where allowed), a new one gets the mode the
// umask gives. Devices and pipes are written into, never replaced.
bool publish(const std::string& temp, const std::string& target);

bool isPipe(const std::string& path);
// Opens a pipe for writing once a program reads it, waiting up to `seconds`
// (for ever when negative); -1 when none came, so that a pipe nobody reads
// never holds the run up unasked. publish waits a few seconds by itself.
int openPipeForWriting(const std::string& path, int seconds);
// Writes the temporary file into `fd` (then closed) and drops the temporary.
bool publishInto(const std::string& temp, int fd);

// Overwrites the file once with pseudo-random data, flushes it to the disk
// and deletes it; false, touching nothing, for anything but a regular file.
bool wipeFile(const std::string& path);
// The overwriting alone, through a descriptor open for writing.
bool overwriteFile(int fd);

// PGP's test: no NUL bytes and mostly printable characters, in the first
// 8 KB of `data`.
bool looksLikeText(const std::string& data);
// The same test on the start of the file at `path`, which is not read
// further; false when it cannot be read.
bool fileLooksLikeText(const std::string& path);

// A private directory for intermediate files, removed with its contents,
// also by removeTempFiles; one a killed run left behind is removed by the next.
class TempDir {
public:
    TempDir();
    // In `base` instead of TMPDIR: beside results that are to be renamed
    // into place from it.
    explicit TempDir(const std::string& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;
};

} // namespace pgpengine
