#ifndef TV_EDITORPATHS_H
#define TV_EDITORPATHS_H

#include <string>

// File names for the editor and the file dialog.

// The process's current directory ("/" if it cannot be read).
std::string currentDirectory();
// name as a full path: relative names are taken from base (the current
// directory when empty), "~" and "~/..." from $HOME; "." and ".." are
// resolved by the text of the name, and doubled or trailing slashes go.
std::string fexpand(const std::string& name, const std::string& base = std::string());
// The directory part of a full path ("/" for "/x") and the last part.
std::string dirName(const std::string& path);
std::string baseName(const std::string& path);
// The name that keeps the old version of path: its extension (after the
// last dot of the base name, unless that dot is its first character)
// replaced by ".BAK", or ".BAK" added.
std::string backupFileName(const std::string& path);
// Whether a name holds wildcard characters.
bool isWild(const std::string& name);
// File dialog wildcards: "*.*" matches every name, other patterns match
// as fnmatch does.
bool matchesWildcard(const std::string& pattern, const std::string& name);

#endif
