// The temporary files and directories of this run, in fixed storage that a
// signal handler may walk (removeTempFiles): for the io helpers that make,
// publish and drop temporaries, not for commands.
#pragma once

#include <csignal>
#include <string>

namespace pgpengine {

struct TempEntry {
    char path[4096];
    int fd;     // held open (and locked) while the file is ours
    bool named; // false: O_TMPFILE, it goes with the process
    bool dir;   // a TempDir
    volatile bool live;
};

// Records a temporary; nullptr when there is no room (the caller gives up
// the file: one that could not be removed on a signal is not made).
TempEntry* remember(const std::string& path, int fd, bool named, bool dir);
TempEntry* findTemp(const std::string& path);
// Ends the record, closing the descriptor it held.
void forget(TempEntry* e);

// Gives an unnamed temporary (open on `fd`) the name `target`: a name of
// its own beside the target first, then renamed over it.
bool linkOver(int fd, const std::string& target);

// Empties a directory of ours with system calls only (signal-safe).
void removeDirectoryContents(int dirFd);

// The signals that end the process through removeTempFiles: held off while a
// result is being moved into place, so that it is never half done.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

} // namespace pgpengine
