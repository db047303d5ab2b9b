// PGP's config.txt (or .pgprc): "KEYWORD = value" lines, # comments, quoted
// strings. The one read is the PGP home's .pgprc, else the PGP home's
// config.txt, else config.txt in the current directory (where Velum keeps
// the one its PGP Configuration edits). Its settings apply first; the
// command line overrides them.
#pragma once

#include "engine/cli/cmdline.h"

#include <string>

namespace pgpengine {

// Reads the text of config.txt into `line`; `name` is the file's name for
// messages.
// BATCHMODE, FORCE, NOMANUAL and MAKERANDOM count on the command line only
// and are ignored here, as PGP 2.x did, with a note.
bool applyConfigFile(const std::string& text, const std::string& name, CommandLine& line,
                     std::string& error);

struct ConfigFile {
    std::string path;    // the file read; empty when there was none
    std::string name;    // "config.txt" or ".pgprc", as messages name it
    std::string skipped; // why the current directory's config.txt was not read
};

// Finds and reads the configuration file, as the header says; relative
// PUBRING and SECRING names are taken from the file's directory. Each file
// is opened once and read from that descriptor, and counts only as a
// regular file of the user's that no one else may write; the current
// directory's config.txt, besides, only when it is no link and the folder
// is the user's (or root's) and closed to others: a file that came with
// other files (an unpacked archive, a shared folder) must not choose the
// rings or the recipients. A refused file is named in `read.skipped`, and
// no later one is read.
bool readConfigFile(const std::string& homeDir, const std::string& currentDir, CommandLine& into,
                    ConfigFile& read, std::string& error);

} // namespace pgpengine
