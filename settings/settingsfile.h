#ifndef SETTINGS_SETTINGSFILE_H
#define SETTINGS_SETTINGSFILE_H

#include "platform/textfile.h"
#include "settings/shelldata.h"

#include <string>

// SCONFIG.CFG: four text lines (pgpPath, workPath, savePath, d_id), written
// with CR LF and read in text mode. The ring names and the switches are not
// kept in it.

const char settingsFileName[] = "SCONFIG.CFG";

// Reads one field: the line up to its LF, which is consumed. At most 127
// characters are stored; the rest of a longer line is skipped, so that every
// value the dialog accepts reads back exactly and a long line never spills
// into the next field. Once the data has ended every field reads as empty.
void readSettingsField(TextReader& in, char (&field)[128]);

// Reads the four persistent fields in file order.
void readSettingsFields(TextReader& in, ShellData& data);

// Reads the file at `path` into the four persistent fields. Returns false,
// leaving them untouched, when the file cannot be opened for reading or is
// not a regular file (a directory, a FIFO, a device: never waited on).
bool loadSettingsFile(const std::string& path, ShellData& data);

// The file's text before text mode adds the CRs: each persistent field
// followed by LF.
std::string settingsText(const ShellData& data);

// Where the settings are saved: workPath followed by "/SCONFIG.CFG", used as
// built (an empty workPath gives the root directory).
std::string settingsFilePath(const ShellData& data);

// Puts the four persistent fields in place of the file at
// settingsFilePath(), whole or not at all: on any failure the old file
// stays as it was (writeTextFile).
WriteResult saveSettingsFile(const ShellData& data);

// The directory fields and pgpPath when there is no settings file: built
// from the start-up directory, "." and "pgp" (found through PATH) when that
// directory could not be read (null) or the values would not fit a field.
void setDefaultPaths(ShellData& data, const std::string* startupDir);

// The settings a new Velum home starts with: `pgp` as the path for PGP,
// `home` as working and save directory, no default user id. Returns false,
// leaving the record untouched, when a value is longer than its field holds
// (127 characters): cut short, it would name another file.
bool setHomeSettings(ShellData& data, const std::string& pgp, const std::string& home);

// The values that every start-up sets, whatever the file holds: the ring
// names "pubring.pgp" and "secring.pgp", force on, batch off.
void setStartupValues(ShellData& data);

#endif
