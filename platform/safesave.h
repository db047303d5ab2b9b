#ifndef PLATFORM_SAFESAVE_H
#define PLATFORM_SAFESAVE_H

#include <functional>
#include <string>
#include <sys/stat.h>

// The one way a file is saved so that it is never seen half written and a
// failure leaves it as it was: the new bytes go into a temporary file beside
// it (see savetemporary.h), which takes the old file's owner (where allowed)
// and mode, is flushed to the disk and then renamed over it.

// The file that path names for a save: a symbolic link is followed, so that
// it stays a link. A link to nothing is replaced itself.
std::string saveTargetOf(const std::string& path);

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode();

enum class SaveOutcome {
    saved,
    noTemporary, // no file could be made beside target; nothing was written (errno set)
    failed,      // the bytes did not all reach the disk, or the rename failed (errno set)
};

// Saves what `write` puts on the descriptor it is given in place of
// `target`. `old` is target's stat when it exists (its owner and mode are
// kept), null for a new file (newFileMode). `beforeRename`, when given, runs
// once the new file is complete and before it takes the name (a backup of
// the old one). The directory is synced after the rename.
SaveOutcome saveReplacing(const std::string& target, const struct stat* old,
                          const std::function<bool(int fd)>& write,
                          const std::function<void()>& beforeRename = nullptr);

#endif
