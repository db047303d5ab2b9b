#ifndef PLATFORM_PROGRAMTRUST_H
#define PLATFORM_PROGRAMTRUST_H

#include <string>
#include <sys/types.h>

// Whether another user could choose what a program path starts, so that
// whatever the shell hands the program (the pass phrase in PGPPASS) would
// reach a program of theirs.
//
// The path is followed as exec follows it: from the root (a relative path
// from the current directory), through every symbolic link, each link's
// target taken from the directory the link is in. Every directory passed,
// every link and the program file itself must be owned by `user` or by root,
// and none may be writable by its group or by others, with one exception: a
// sticky directory that others may write (as /tmp) lets each user remove or
// rename only entries of his own, so it may be passed through when the entry
// taken from it belongs to `user` (root's own entries there are refused too:
// an entry of root's in such a place was not put there for this user).
struct ProgramTrust {
    enum Verdict {
        Trusted,     // nobody but the user and root can change it
        Controlled,  // `path` lets someone else change it, for `reason`
        Unreachable, // the path could not be followed; `error` tells why
    };
    Verdict verdict = Trusted;
    std::string path;   // the directory, link or file at fault (Controlled)
    std::string reason; // e.g. "is writable by others" (Controlled)
    int error = 0;      // the errno of the failed look-up (Unreachable)
};

ProgramTrust checkProgramTrust(const std::string& program, uid_t user);

#endif
