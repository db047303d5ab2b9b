#ifndef PLATFORM_CURDIR_H
#define PLATFORM_CURDIR_H

#include <string>

// Reads the current directory, however long it is. Returns false when it
// cannot be read (it was removed, or a parent is not searchable).
bool currentDirectory(std::string& dir);

#endif
