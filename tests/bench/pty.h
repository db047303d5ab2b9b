// The benchmarks' pseudo-terminal: starts a program in one of a given size
// with TERM=xterm-256color, answers the terminal queries an xterm answers,
// sends keys and counts what comes back until the output has been quiet.
// At the end it reports the process's user+sys time (from wait4) and, when
// the program ran under callgrind, the instructions it executed.
#ifndef VELUM_BENCH_PTY_H
#define VELUM_BENCH_PTY_H

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The colour modes, as the environment chooses them on xterm-256color.
struct ColourMode {
    const char* name;
    const char* colorTerm;    // COLORTERM, or null
    const char* velumPalette; // VELUM_PALETTE, or null
};
const ColourMode colourModes[] = {
    {"VGA as 256 colours (the default)", nullptr, nullptr},
    {"VGA in 24 bits (COLORTERM=truecolor)", "truecolor", nullptr},
    {"the terminal's 16 (VELUM_PALETTE=terminal)", nullptr, "terminal"},
};

inline void setOrUnset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// How the program is started: plainly, or under valgrind's callgrind, whose
// count of executed instructions is the same on a loaded machine.
struct Launch {
    std::string program;
    int cols = 80, rows = 25;
    ColourMode colours = colourModes[0];
    bool callgrind = false;
    int quietMs = 150;             // output stops this long: the update is complete
    std::vector<std::string> args; // after the program's name
};

class PtyProcess {
public:
    struct Burst {
        size_t bytes = 0;
        double ms = 0; // from the input (or the start) to the last byte
        std::string text;
    };
    struct End {
        int status = -1;   // exit status, 128 + signal, -1: killed on a timeout
        double cpuMs = 0;  // user + sys
        long long ir = -1; // instructions, under callgrind
    };

    PtyProcess(const Launch& how, const std::string& cwd) : launch(how) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(how.rows);
        ws.ws_col = static_cast<unsigned short>(how.cols);
        if (how.callgrind) {
            std::string templ =
                (std::filesystem::temp_directory_path() / "velum-bench-callgrind-XXXXXX").string();
            int fd = mkstemp(templ.data());
            if (fd >= 0)
                close(fd);
            callgrindOut = templ;
        }
        start = Clock::now();
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            unsetenv("NO_COLOR");
            // The emulator the bench runs in must not choose the colours.
            for (const char* name : {"XTERM_VERSION", "VTE_VERSION", "KONSOLE_VERSION"})
                unsetenv(name);
            setOrUnset("COLORTERM", how.colours.colorTerm);
            setOrUnset("VELUM_PALETTE", how.colours.velumPalette);
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            std::vector<std::string> words;
            if (how.callgrind)
                words = {"valgrind", "--tool=callgrind", "--log-file=/dev/null",
                         "--callgrind-out-file=" + callgrindOut};
            words.push_back(how.program);
            words.insert(words.end(), how.args.begin(), how.args.end());
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            if (how.callgrind)
                execvp(argv[0], argv.data());
            else
                execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~PtyProcess() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
        if (!callgrindOut.empty())
            std::remove(callgrindOut.c_str());
    }
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Sends the bytes, then takes the output until it has been quiet (for
    // quietMs, when given, in place of the launch's).
    Burst exchange(const std::string& input, int quietMs = -1) {
        Clock::time_point sent = Clock::now();
        send(input);
        return collect(sent, quietMs);
    }
    Burst firstFrame() { return collect(start); }

    void send(const std::string& input) {
        if (!input.empty() && write(master, input.data(), input.size()) < 0)
            std::perror("write");
    }

    // Reads whatever comes within ms (for the idle measurement).
    size_t drain(int ms) {
        size_t total = 0;
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            int left = static_cast<int>(msBetween(Clock::now(), end)) + 1;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char buffer[65536];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
            answerQueries(std::string(buffer, static_cast<size_t>(n)));
        }
        return total;
    }

    // Waits for the end of the process (reading its output meanwhile).
    End waitExit(int ms) {
        End end;
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            drain(20);
            int status = 0;
            rusage usage{};
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                exited = true;
                end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                end.cpuMs = 1000.0 * (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
                end.ir = callgrindTotal();
                return end;
            }
        }
        return end;
    }

    // CPU time of the process so far, in ms (the scheduler's count, in
    // nanoseconds, finer than the clock ticks of /proc/PID/stat).
    double cpuMs() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
        double ns = 0;
        stat >> ns;
        return ns / 1e6;
    }

    pid_t pid = -1;

private:
    Launch launch;
    int master = -1;
    Clock::time_point start;
    bool exited = false;
    std::string tail; // the end of the output, for queries split by reads
    std::string callgrindOut;

    Burst collect(Clock::time_point from, int quietMs = -1) {
        const int giveUpMs = launch.callgrind ? 60000 : 10000;
        if (quietMs < 0)
            quietMs = launch.quietMs;
        Burst burst;
        Clock::time_point last = from, giveUp = from + std::chrono::milliseconds(giveUpMs);
        for (;;) {
            Clock::time_point now = Clock::now();
            if (now >= giveUp)
                break;
            bool any = burst.bytes > 0;
            int wait = any ? quietMs - static_cast<int>(msBetween(last, now))
                           : static_cast<int>(msBetween(now, giveUp));
            if (wait <= 0)
                break;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, wait) <= 0)
                continue;
            char buffer[65536];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            last = Clock::now();
            burst.bytes += static_cast<size_t>(n);
            burst.text.append(buffer, static_cast<size_t>(n));
            answerQueries(std::string(buffer, static_cast<size_t>(n)));
        }
        burst.ms = msBetween(from, last);
        if (const char* dump = std::getenv("BENCH_DUMP"))
            std::ofstream(dump, std::ios::app | std::ios::binary) << burst.text << "\n@@@\n";
        return burst;
    }

    void answerQueries(const std::string& chunk) {
        // The queries a terminal answers, and the answers of an xterm.
        const std::string size = std::to_string(launch.rows) + ";" + std::to_string(launch.cols);
        const std::pair<std::string, std::string> answers[] = {
            {"\x1b[6n", "\x1b[" + size + "R"},    // cursor position
            {"\x1b[c", "\x1b[?1;2c"},             // primary device attributes
            {"\x1b[0c", "\x1b[?1;2c"},            //
            {"\x1b[>c", "\x1b[>0;276;0c"},        // secondary device attributes
            {"\x1b[>0c", "\x1b[>0;276;0c"},       //
            {"\x1b[5n", "\x1b[0n"},               // status report
            {"\x1b[18t", "\x1b[8;" + size + "t"}, // text area size
            {"\x1b]10;?\x07", "\x1b]10;rgb:aaaa/aaaa/aaaa\x07"},
            {"\x1b]11;?\x07", "\x1b]11;rgb:0000/0000/0000\x07"},
        };
        std::string text = tail + chunk;
        for (const auto& [query, answer] : answers) {
            // Only queries that end in this chunk, so none is answered twice.
            for (size_t at = text.find(query); at != std::string::npos;
                 at = text.find(query, at + 1))
                if (at + query.size() > tail.size())
                    send(answer);
        }
        tail = text.substr(text.size() > 16 ? text.size() - 16 : 0);
    }

    // The "totals:" (or "summary:") line of the callgrind output.
    long long callgrindTotal() const {
        if (callgrindOut.empty())
            return -1;
        std::ifstream in(callgrindOut);
        std::string line;
        long long total = -1;
        while (std::getline(in, line)) {
            for (const char* key : {"totals:", "summary:"}) {
                size_t n = std::char_traits<char>::length(key);
                if (line.compare(0, n, key) == 0)
                    total = std::atoll(line.c_str() + n);
            }
        }
        return total;
    }
};

} // namespace bench

#endif
