#include "platform/spawn.h"

#include "platform/commandline.h"
#include "platform/interrupts.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool isProgramCandidate(const std::string& file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

// DOS looks for a bare name in the current directory before PATH.
int findProgram(const std::string& name, std::string& program) {
    if (name.empty())
        return ENOENT;
    if (name.find('/') != std::string::npos) {
        program = name;
        return 0;
    }
    std::vector<std::string> dirs{"."};
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        std::size_t start = 0;
        for (;;) {
            std::size_t colon = list.find(':', start);
            std::string dir = list.substr(start, colon - start);
            dirs.push_back(dir.empty() ? "." : dir);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    for (const std::string& dir : dirs) {
        std::string candidate = dir + "/" + name;
        if (isProgramCandidate(candidate)) {
            program = candidate;
            return 0;
        }
    }
    return ENOENT;
}

namespace {

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp,
                            int errorPipe) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGINT, &standard, nullptr);
    sigaction(SIGQUIT, &standard, nullptr);
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGQUIT);
    sigprocmask(SIG_UNBLOCK, &interrupts, nullptr);

    execve(program, argv, envp);
    int error = errno;
    ssize_t ignored = write(errorPipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

int completionStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return signalStatus(WTERMSIG(status));
    return -1;
}

// Starts the program and waits for it; the exec's errno comes back through a
// pipe that the successful exec closes.
int runAndWait(const std::string& program, const std::vector<std::string>& words,
               char* const* envp) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return -1;

    InterruptsIgnored ignored;
    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        errno = error;
        return -1;
    }
    if (child == 0)
        execChild(program.c_str(), argv.data(), envp, errorPipe[1]);

    close(errorPipe[1]);
    int execError = 0;
    ssize_t got;
    do
        got = read(errorPipe[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(errorPipe[0]);

    int status = 0;
    pid_t waited;
    do
        waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);

    if (got == static_cast<ssize_t>(sizeof execError)) {
        errno = execError;
        return -1;
    }
    if (waited < 0)
        return -1;
    return completionStatus(status);
}

} // namespace

int spawnvpe(int mode, const char* path, char* const argv[], char* const envp[]) {
    if (mode != P_WAIT || path == nullptr || argv == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string line;
    if (!buildCommandLine(argv, line)) {
        errno = ENOMEM;
        return -1;
    }
    // The search probes files that may not exist; a started program must
    // not leave their errno behind, since callers judge the start by it.
    int callersErrno = errno;
    std::string program;
    if (int error = findProgram(path, program)) {
        errno = error;
        return -1;
    }
    int status = runAndWait(program, splitCommandLine(line), envp != nullptr ? envp : environ);
    if (status != -1)
        errno = callersErrno;
    return status;
}
