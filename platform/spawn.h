#ifndef PLATFORM_SPAWN_H
#define PLATFORM_SPAWN_H

#include <string>

// Mode for spawnvpe: wait until the child has ended. It is the only mode.
const int P_WAIT = 0;

// Starts a program the way the DOS run-time library's spawnvpe does and
// waits for it.
//
// - The child's arguments come from one DOS command line built from `argv`
//   (see buildCommandLine) and split into words (see splitCommandLine), so an
//   entry holding a blank reaches the child as several words and the first
//   empty entry ends the arguments. A line over 126 characters is not passed:
//   the call fails with ENOMEM.
// - `path` without a "/" is looked for in the current directory, then in the
//   directories of PATH; a path with a "/" is taken as it is. The program is
//   executed directly, never through a shell, so a script needs its
//   interpreter line.
// - The child gets `envp`, or the process environment when it is null, and
//   the current directory.
// - While the child runs the caller ignores SIGINT and SIGQUIT, so Ctrl-C
//   reaches the child only; the child starts with their default handlers.
//
// Returns the completion status: 0 when the child exited with code 0, the
// exit code when it exited with another, and 0x100 plus the signal number
// when a signal ended it. Returns -1 with errno set when the child could not
// be started: ENOENT (no such program), ENOMEM (line too long or no memory),
// EINVAL (bad mode or null arguments), E2BIG, ENOEXEC (not a runnable
// format), or whatever else starting it gave (EACCES for a directory or a
// file without execute permission). A program that was started leaves errno
// as the caller had it.
int spawnvpe(int mode, const char* path, char* const argv[], char* const envp[]);

// The file spawnvpe starts for `path`, found by its rule: 0 and the file in
// `program`, or ENOENT when there is none. A caller that judges the file
// before it runs passes the file found to spawnvpe, so nothing found later in
// another place is started instead.
int findProgram(const std::string& path, std::string& program);

// The completion status spawnvpe reports for a child that a signal ended.
inline int signalStatus(int signo) {
    return 0x100 | signo;
}

#endif
