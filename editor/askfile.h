#ifndef EDITOR_ASKFILE_H
#define EDITOR_ASKFILE_H

#include "tv/ttypes.h"
#include <string>

// Asks for a file with the file dialog (an OK button) and returns its full
// path, or "" when the user cancelled.
std::string askFileName(const char* title, uchar historyId);

#endif
