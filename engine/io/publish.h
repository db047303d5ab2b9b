// Publishing: a finished temporary file takes its final name, or is written
// into a device or a pipe.
#pragma once

#include <string>

namespace pgpengine {

// Moves a finished temporary file to its final name, once its data is on the
// disk: the target is replaced whole or not at all, and on failure the
// temporary is gone. A link is written through to its target; an existing
// file keeps its mode (and owner where allowed), a new one gets the mode the
// umask gives. Devices and pipes are written into, never replaced.
// `flushed`: the temporary's data is on the disk already (flushFileSystemOf).
bool publish(const std::string& temp, const std::string& target, bool flushed = false);
// Writes out what is pending on the file system that holds `path`, once for
// many files; false (lastWriteError) when it reports a failed write.
bool flushFileSystemOf(const std::string& path);

bool isPipe(const std::string& path);
// Opens a pipe for writing once a program reads it, waiting up to `seconds`
// (for ever when negative); -1 when none came, so that a pipe nobody reads
// never holds the run up unasked. publish waits a few seconds by itself.
int openPipeForWriting(const std::string& path, int seconds);
// Writes the temporary file into `fd` (then closed) and drops the temporary.
bool publishInto(const std::string& temp, int fd);

} // namespace pgpengine
