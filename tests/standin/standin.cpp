// pgp_standin: runs in the place of PGP in tests. It records how it was
// started, then ends the way the test asks.
//
// Environment:
//   VELUM_STANDIN_LOG     file to append the record to (nothing is recorded
//                         when unset)
//   VELUM_STANDIN_EXIT    exit code (default 0)
//   VELUM_STANDIN_SIGNAL  if set to a signal number, the stand-in ends by
//                         that signal instead of exiting
//   VELUM_STANDIN_READ    if set to 1, reads one line from standard input
//                         first (so a test can type into it or press Ctrl-C)
//
// Each run appends one record, every line ending in LF:
//   run
//   argc=<number of arguments, the program name not counted>
//   arg[1]=<first argument>
//   arg[2]=<second argument>
//   ...
//   PGPPASS=unset                      or   PGPPASS=set length=<N>
//   input=<the line read>              (only with VELUM_STANDIN_READ=1;
//                                       input=EOF when none came)
//   cwd=<working directory>
//   end
// Values stand between < and > so that leading and trailing blanks show. A
// backslash is written as \\ and any other byte below 0x20 or 0x7F as \xHH.
// The pass phrase itself is never written anywhere, only its length.
//
// On standard output it prints one line naming its arguments, so that a
// screen capture shows that it ran.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

std::string quoted(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ">";
}

std::string workingDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "(unreadable)";
}

void appendRecord(const char* logPath, const std::string& record) {
    int fd = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(logPath);
        return;
    }
    // One write, so that a record is never split.
    ssize_t written = write(fd, record.data(), record.size());
    if (written != static_cast<ssize_t>(record.size()))
        std::perror(logPath);
    close(fd);
}

} // namespace

int main(int argc, char** argv) {
    std::string record = "run\nargc=" + std::to_string(argc - 1) + "\n";
    std::string shown = "pgp_standin:";
    for (int i = 1; i < argc; ++i) {
        record += "arg[" + std::to_string(i) + "]=" + quoted(argv[i]) + "\n";
        shown += " " + quoted(argv[i]);
    }
    const char* pass = std::getenv("PGPPASS");
    if (pass == nullptr)
        record += "PGPPASS=unset\n";
    else
        record += "PGPPASS=set length=" + std::to_string(std::strlen(pass)) + "\n";

    std::cout << shown << std::endl;

    const char* readInput = std::getenv("VELUM_STANDIN_READ");
    if (readInput != nullptr && std::strcmp(readInput, "1") == 0) {
        std::string line;
        if (std::getline(std::cin, line))
            record += "input=" + quoted(line) + "\n";
        else
            record += "input=EOF\n";
    }
    record += "cwd=" + quoted(workingDirectory()) + "\nend\n";

    if (const char* logPath = std::getenv("VELUM_STANDIN_LOG"))
        appendRecord(logPath, record);

    if (const char* sig = std::getenv("VELUM_STANDIN_SIGNAL")) {
        int signo = std::atoi(sig);
        std::signal(signo, SIG_DFL);
        std::raise(signo);
    }
    const char* code = std::getenv("VELUM_STANDIN_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
