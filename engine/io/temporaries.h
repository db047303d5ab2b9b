// Temporary files that become results by rename or link and leave nothing
// behind when the process dies, and private working directories.
#pragma once

#include <optional>
#include <string>

namespace pgpengine {

// Where a result for `target` goes: the file at the end of its symbolic
// links, so that a link is written through and never replaced; or, for a
// device, a pipe or a descriptor (/dev/stdout), the name to open and write
// into.
struct Destination {
    std::string path;
    bool writtenInto = false;
};
Destination destinationOf(const std::string& target);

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
