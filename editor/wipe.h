#ifndef EDITOR_WIPE_H
#define EDITOR_WIPE_H

#include <string>

// Overwrites a regular file's bytes with zeros in place, flushes them to
// the disk, truncates the file and deletes it. Returns "" on success, else
// the message to show; nothing else is touched. Links, directories and
// devices are refused.
std::string wipeFile(const std::string& path);

#endif
