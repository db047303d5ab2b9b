// PGP's wipe: a file overwritten before it is deleted.
#pragma once

#include <string>

namespace pgpengine {

// Overwrites the file once with pseudo-random data, flushes it to the disk
// and deletes it; false, touching nothing, for anything but a regular file.
bool wipeFile(const std::string& path);
// The overwriting alone, through a descriptor open for writing.
bool overwriteFile(int fd);

} // namespace pgpengine
