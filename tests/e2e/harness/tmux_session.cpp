#include "tmux_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const int pollIntervalMs = 40;

// One word for sh -c, quoted so that nothing in it is special.
std::string shellQuote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The whole file, or what could be read of it. A /proc file of a process
// that ends while it is read fails with ESRCH, which an ifstream would
// throw; here it only ends the text, as if the process was already gone.
std::string readFile(const std::string& path) {
    std::string content;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        content.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

// The environment for tmux itself: without the variables that would tie
// it to a tmux the tests happen to run in.
std::vector<char*> tmuxEnvironment() {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// tmux reads a ';' that ends an argument as the end of the command.
std::string escapedForTmux(std::string word) {
    if (!word.empty() && word.back() == ';')
        word.insert(word.size() - 1, "\\");
    return word;
}

std::string rightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& command, const Options& options) {
    if (command.empty())
        throw std::invalid_argument("TmuxSession: no command");
    char templ[] = "/tmp/velum-e2e-XXXXXX";
    if (mkdtemp(templ) == nullptr)
        throw std::runtime_error("TmuxSession: cannot make a temporary directory");
    dir = templ;
    socket = dir + "/socket";

    std::ofstream conf(dir + "/tmux.conf");
    conf << "set -g status off\n"
         << "set -g remain-on-exit on\n" // the last screen stays readable
         << "set -g default-terminal " << shellQuote(options.term) << "\n"
         << "set -g history-limit 100\n"
         << "set -s escape-time 0\n";
    conf.close();

    statusFile = dir + "/status";
    std::string line =
        "sh -c " + shellQuote("\"$@\"; echo \"$?\" > " + shellQuote(statusFile)) + " velum-e2e";
    for (const std::string& word : command)
        line += " " + shellQuote(word);
    std::vector<std::string> args = {"new-session", "-d",
                                     "-s",          target,
                                     "-x",          std::to_string(options.width),
                                     "-y",          std::to_string(options.height)};
    if (!options.cwd.empty()) {
        args.push_back("-c");
        args.push_back(options.cwd);
    }
    args.push_back("-e");
    args.push_back("TERM=" + options.term);
    for (const auto& [name, value] : options.env) {
        args.push_back("-e");
        args.push_back(name + "=" + value);
    }
    args.push_back(line);
    Result r = tmux(args);
    if (r.status != 0) {
        std::filesystem::remove_all(dir);
        throw std::runtime_error("the tmux server could not start (status " +
                                 std::to_string(r.status) + "): " + r.err +
                                 " -- the end-to-end tests need a working tmux");
    }
}

TmuxSession::TmuxSession(const std::vector<std::string>& command)
    : TmuxSession(command, Options()) {}

std::vector<std::string> TmuxSession::shellCommand() {
    // No rc files: the prompt and the line editing are known.
    return {"/usr/bin/env", "PS1=" + std::string(prompt()), "ENV=/dev/null", "/bin/sh", "-i"};
}

TmuxSession::~TmuxSession() {
    if (std::getenv("VELUM_E2E_KEEP")) {
        std::fprintf(stderr, "kept for a look: tmux -S %s attach\n", socket.c_str());
        return;
    }
    tmux({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TmuxSession::Result TmuxSession::tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> words = {"tmux", "-u", "-S", socket, "-f", dir + "/tmux.conf"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // Files, not pipes: the server that the first command starts keeps the
    // descriptors it inherited, and a pipe would never reach its end.
    std::string outFile = dir + "/out", errFile = dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> env = tmuxEnvironment();
    pid_t pid;
    int rc = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error(std::string("tmux cannot be run: ") + std::strerror(rc) +
                                 " -- install tmux for the end-to-end tests");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

void TmuxSession::tmuxOrThrow(const std::vector<std::string>& args) const {
    Result r = tmux(args);
    if (r.status != 0)
        throw std::runtime_error("tmux " + args.front() + " failed: " + r.err);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", target};
    for (const std::string& key : keys)
        args.push_back(escapedForTmux(key));
    tmuxOrThrow(args);
}

void TmuxSession::sendText(const std::string& text) {
    tmuxOrThrow({"send-keys", "-t", target, "-l", escapedForTmux(text)});
}

void TmuxSession::sendLine(const std::string& text) {
    sendText(text);
    sendKeys({"Enter"});
}

void TmuxSession::paste(const std::string& text, bool bracketed) {
    const std::string file = dir + "/paste";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    tmuxOrThrow({"load-buffer", "-b", "e2e-paste", file});
    std::vector<std::string> args = {"paste-buffer", "-d", "-b", "e2e-paste", "-t", target};
    if (bracketed)
        args.push_back("-p");
    tmuxOrThrow(args);
    std::filesystem::remove(file);
}

void TmuxSession::closeTerminal() {
    tmuxOrThrow({"kill-pane", "-t", target});
}

void TmuxSession::resize(int width, int height) {
    tmuxOrThrow(
        {"resize-window", "-t", target, "-x", std::to_string(width), "-y", std::to_string(height)});
}

void TmuxSession::click(int x, int y, int button) {
    std::string where =
        std::to_string(button) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1);
    sendText("\x1b[<" + where + "M\x1b[<" + where + "m");
}

std::string TmuxSession::capture(bool withColours) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", target};
    if (withColours)
        args.push_back("-e");
    Result r = tmux(args);
    if (r.status != 0)
        throw std::runtime_error("tmux capture-pane failed: " + r.err);
    return r.out;
}

std::vector<std::string> TmuxSession::rows() const {
    return splitLines(capture());
}

std::string TmuxSession::row(int y) const {
    std::vector<std::string> all = rows();
    return y >= 0 && static_cast<size_t>(y) < all.size() ? all[static_cast<size_t>(y)] : "";
}

std::pair<int, int> TmuxSession::locate(const std::string& text) const {
    std::vector<std::string> all = rows();
    for (size_t y = 0; y < all.size(); ++y) {
        size_t at = all[y].find(text);
        if (at == std::string::npos)
            continue;
        int x = 0; // characters before it: bytes that do not continue one
        for (size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(all[y][i]) & 0xc0) != 0x80)
                ++x;
        return {x, static_cast<int>(y)};
    }
    return {-1, -1};
}

std::string TmuxSession::dump() const {
    std::string out = "\n----- pane -----\n";
    try {
        out += capture();
    } catch (const std::exception& e) {
        out += std::string("(no pane: ") + e.what() + ")\n";
    }
    return out + "----------------\n";
}

namespace {

template <typename Done> bool pollUntil(int timeoutMs, Done done) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollIntervalMs));
    }
}

} // namespace

::testing::AssertionResult TmuxSession::waitFor(const std::string& text, int timeoutMs) const {
    if (pollUntil(timeoutMs, [&] { return capture().find(text) != std::string::npos; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\" did not show within " << timeoutMs << " ms" << dump();
}

::testing::AssertionResult TmuxSession::waitForGone(const std::string& text, int timeoutMs) const {
    if (pollUntil(timeoutMs, [&] { return capture().find(text) == std::string::npos; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\" still shows after " << timeoutMs << " ms" << dump();
}

::testing::AssertionResult TmuxSession::waitForRow(const std::string& text, int timeoutMs) const {
    std::string wanted = rightTrimmed(text);
    auto found = [&] {
        for (const std::string& r : rows())
            if (rightTrimmed(r) == wanted)
                return true;
        return false;
    };
    if (pollUntil(timeoutMs, found))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no row \"" << text << "\" within " << timeoutMs << " ms" << dump();
}

::testing::AssertionResult TmuxSession::waitForTextOnRow(int y, const std::string& text,
                                                         int timeoutMs) const {
    auto shown = [&] { return row(y).find(text) != std::string::npos; };
    if (pollUntil(timeoutMs, shown))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\" not on row " << y << " within " << timeoutMs << " ms" << dump();
}

::testing::AssertionResult TmuxSession::waitForPrompt(int timeoutMs) const {
    std::string wanted = rightTrimmed(prompt());
    auto shown = [&] {
        std::vector<std::string> all = rows();
        while (!all.empty() && rightTrimmed(all.back()).empty())
            all.pop_back();
        return !all.empty() && rightTrimmed(all.back()) == wanted;
    };
    if (pollUntil(timeoutMs, shown))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the shell prompt did not come back within " << timeoutMs << " ms" << dump();
}

::testing::AssertionResult TmuxSession::shellSays(const std::string& words,
                                                  const std::string& expected, int timeoutMs) {
    const std::string mark = "[" + std::to_string(++linesSaid) + "] ";
    sendLine("echo \"" + mark + words + "\"");
    std::string said;
    auto answered = [&] {
        for (const std::string& r : rows())
            if (r.rfind(mark, 0) == 0) {
                said = rightTrimmed(r.substr(mark.size()));
                return true;
            }
        return false;
    };
    if (!pollUntil(timeoutMs, answered))
        return ::testing::AssertionFailure()
               << "no answer to \"" << words << "\" within " << timeoutMs << " ms" << dump();
    if (::testing::AssertionResult back = waitForPrompt(timeoutMs); !back)
        return back;
    if (said != rightTrimmed(expected))
        return ::testing::AssertionFailure() << "\"" << words << "\" said \"" << said
                                             << "\", not \"" << expected << "\"" << dump();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TmuxSession::waitForExit(int timeoutMs) const {
    if (pollUntil(timeoutMs, [&] { return exitStatus() >= 0; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the program did not end within " << timeoutMs << " ms" << dump();
}

int TmuxSession::exitStatus() const {
    std::string status = readFile(statusFile);
    if (status.find('\n') == std::string::npos)
        return -1; // not ended, or still being written
    return std::atoi(status.c_str());
}

void TmuxSession::waitForQuiet(int quietMs, int timeoutMs) const {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string last = capture();
    auto stableSince = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pollIntervalMs));
        std::string now = capture();
        if (now != last) {
            last = now;
            stableSince = Clock::now();
        } else if (Clock::now() - stableSince >= std::chrono::milliseconds(quietMs)) {
            return;
        }
    }
}

std::string TmuxSession::format(const std::string& fmt) const {
    Result r = tmux({"display-message", "-p", "-t", target, fmt});
    if (r.status != 0)
        throw std::runtime_error("tmux display-message failed: " + r.err);
    return rightTrimmed(r.out.substr(0, r.out.find('\n')));
}

namespace {

struct ProcessEntry {
    int pid, ppid;
    std::string name;
};

std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> all;
    // Processes come and go while /proc is read: the forms that report
    // errors instead of throwing them, and an entry that vanished is skipped.
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string content = readFile(entry.path() / "stat");
        // pid (comm) state ppid ...: comm may hold blanks and parentheses.
        size_t open = content.find('('), close = content.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(content.substr(close + 1));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        all.push_back({std::atoi(pid.c_str()), ppid, content.substr(open + 1, close - open - 1)});
    }
    return all;
}

} // namespace

int TmuxSession::processPid(const std::string& name) const {
    std::vector<int> tree = {std::atoi(format("#{pane_pid}").c_str())};
    std::vector<ProcessEntry> all = processes();
    // The pane's process and its descendants, parents first.
    for (size_t i = 0; i < tree.size(); ++i)
        for (const ProcessEntry& p : all)
            if (p.ppid == tree[i])
                tree.push_back(p.pid);
    std::string comm = name.substr(0, 15); // the kernel keeps 15 characters
    for (int pid : tree)
        for (const ProcessEntry& p : all)
            if (p.pid == pid && p.name == comm)
                return pid;
    return -1;
}

namespace {

// Whether the process is blocked waiting for input without a time limit,
// by what /proc says of the system call it is in.
bool waitsForInput(int pid) {
    std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    if (!(in >> number))
        return false; // "running", or the process is gone
    std::vector<unsigned long long> args;
    for (std::string word; in >> word;)
        args.push_back(std::strtoull(word.c_str(), nullptr, 16));
    if (args.size() < 3)
        return false;
#ifdef SYS_poll
    if (number == SYS_poll)
        return static_cast<int>(args[2]) == -1;
#endif
    if (number == SYS_ppoll)
        return args[2] == 0;
    if (number == SYS_read)
        return args[0] == 0;
    return false;
}

} // namespace

::testing::AssertionResult TmuxSession::waitForInputWait(const std::string& process,
                                                         int timeoutMs) const {
    // Waiting, and the pane unchanged, for a while: the terminal has then
    // shown what the process wrote before it waited. A tmux server slowed by
    // a loaded machine may take more than one poll to read it; it then also
    // answers slowly, so the while grows with its slowest answer.
    Clock::duration settleTime = std::chrono::milliseconds(200);
    std::string before;
    Clock::time_point steadySince{};
    bool steady = false;
    auto settled = [&] {
        int pid = processPid(process);
        if (pid < 0 || !waitsForInput(pid)) {
            steady = false;
            return false;
        }
        auto asked = Clock::now();
        std::string now = capture();
        settleTime = std::max(settleTime, 5 * (Clock::now() - asked));
        if (!steady || now != before) {
            steady = true;
            before = now;
            steadySince = Clock::now();
            return false;
        }
        return Clock::now() - steadySince >= settleTime;
    };
    if (pollUntil(timeoutMs, settled))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << process << " did not wait for input within " << timeoutMs << " ms" << dump();
}

std::string TmuxSession::history() const {
    Result r = tmux({"capture-pane", "-p", "-S", "-", "-t", target});
    if (r.status != 0)
        throw std::runtime_error("tmux capture-pane failed: " + r.err);
    return r.out;
}
