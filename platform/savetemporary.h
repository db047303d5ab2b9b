#ifndef PLATFORM_SAVETEMPORARY_H
#define PLATFORM_SAVETEMPORARY_H

#include <string>
#include <vector>

// A save first writes the new text into a temporary file beside the file,
// NAME.velum-save-XXXXXX (six random letters and digits), and renames it
// over NAME once it is complete. A save killed before the rename leaves the
// temporary file behind, holding the new text; the editor offers it back
// when NAME is next opened.

// What every such name holds after the file's own name.
extern const char saveTemporaryMark[];

// Makes the temporary file for a save of path, mode 0600; its descriptor
// (close-on-exec), or -1 with errno set. A name too long to take the mark
// gets a temporary named velum.velum-save-XXXXXX in the same directory.
int createSaveTemporary(const std::string& path, std::string& name);

// The temporary files interrupted saves of path left beside it: of that
// naming, regular files (not links), owned by the user or by path's owner
// (who could have written path itself), and none older than path; the
// newest first.
std::vector<std::string> interruptedSavesOf(const std::string& path);

#endif
