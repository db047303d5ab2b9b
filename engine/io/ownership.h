// Whether a file or folder is the user's alone, judged from what was opened
// (a descriptor's fstat), never from a name looked up twice: what another
// user can write or swap must not choose settings, rings or GnuPG's options.
// "The user" is the effective uid; root's own files are root's.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

namespace pgpengine {

bool ownedByUser(const struct stat& st);
// Writable by the group or by others.
bool othersMayWrite(const struct stat& st);

// The text of a settings file, read from the one descriptor its checks were
// made on; `refusal` says in a few words why it was not read (a link when
// links are not followed, not a regular file, not the user's, writable by
// others), and both are empty when there is no such file.
struct OwnFileText {
    std::optional<std::string> text;
    std::string refusal;
};
OwnFileText readOwnFile(const std::string& path, bool followLinks);

// Why the folder at `path` (reached through any links) is not one only the
// user controls: not the user's (root's counts too) or writable by others;
// empty when it is, or when it cannot be opened.
std::string folderOpenToOthers(const std::string& path);

// A folder of the engine's, as GnuPG wants its home: not a link, a
// directory, the user's, not writable by others. Empty when it is that or
// does not exist; else the reason, in words that follow its quoted name.
std::string privateFolderProblem(const std::string& path);

// Makes the folder (mode 0700) unless it exists, then checks it as
// privateFolderProblem does and closes it to others (chmod 0700) through a
// descriptor of the checked folder: never someone else's. False with
// `error` set.
bool makePrivateFolder(const std::string& path, std::string& error);

// Opens `path` for appending a secret: not through a link, only a regular
// file with no other name, the user's; made mode 0600 (created so when
// missing). -1 with `refusal` set when it is not such a file.
int openPrivateForAppend(const std::string& path, std::string& refusal);

} // namespace pgpengine
