/*
 * Runs a private Xvfb server and a terminal emulator on it as child processes, and works them from
 * outside with xdotool for input and ImageMagick's import for screenshots. The server has to be up
 * before a terminal starts and must stay up while the terminal is in use. The terminal's
 * constructor waits for its window and measures it; clicks, resizes and pixel checks then count
 * from that measured cell size and origin. Input is sent without confirmation, so callers follow
 * it with one of the waits, which poll a cell, a file or the process until a deadline.
 */
#include "xterminal.h"

#include "../harness/files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Looks through PATH the way a shell would, with two usual directories when it is unset. Empty
// entries, which a shell takes as the current directory, are passed over.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The pointers lead into the strings of `words`, so the vector must live unchanged until exec has
// taken them. The null pointer at the end is what the exec functions stop at.
std::vector<char*> argvOf(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// In a child after fork: it gets the signal when the test process ends,
// however that ends (a crash, ctest's timeout), so that no X server or
// terminal outlives its test. False when the parent has already gone.
bool endsWithParent(pid_t parent, int signal) {
    // The order matters: a parent that ended before prctl sends no signal any more, but then
    // getppid no longer gives its pid. Checking the parent first would leave a gap between the two
    // calls.
    return prctl(PR_SET_PDEATHSIG, signal) == 0 && getppid() == parent;
}

// Runs a program to its end with DISPLAY set; its standard output, or
// nullopt when it failed or took longer than a wait may (import, for one,
// waits for a click when it cannot find its window).
std::optional<std::string> run(const std::string& display, std::vector<std::string> words) {
    // One deadline for the whole run, so output that trickles in cannot stretch it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(xHelperTimeoutMs);
    int out[2];
    // The pipe's own descriptors close at exec. The copy that dup2 puts on standard output does
    // not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> argv = argvOf(words);
    const pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        if (!endsWithParent(parent, SIGKILL))
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the output and each
    // run would last until its deadline.
    close(out[1]);
    std::string text;
    char buffer[65536];
    bool timedOut = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            break;
        }
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // Killed before the wait below, which would otherwise block for as long as the child hangs.
    if (timedOut && child > 0)
        kill(child, SIGKILL);
    int status = 0;
    // waitpid stands before timedOut in the chain, so a child killed for its lateness is reaped
    // too. A failed fork is caught first, and there is no child to wait for.
    if (child < 0 || waitpid(child, &status, 0) != child || timedOut || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// A P6 PPM as ImageMagick writes it: "P6\n<w> <h>\n255\n" and the pixels.
Screenshot parsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Takes the single byte that ends the header. Skipping white space in general would be wrong,
    // as a pixel byte may have the value of a blank. For "P6\n2 1\n255\n" the pixels start at
    // offset 11 and take 2 * 1 * 3 = 6 bytes, so 17 bytes are needed.
    in.get();
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0)
        return {};
    size_t offset = static_cast<size_t>(in.tellg());
    size_t size = static_cast<size_t>(width) * height * 3;
    if (data.size() < offset + size)
        return {};
    return Screenshot(width, height,
                      std::vector<unsigned char>(data.begin() + static_cast<long>(offset),
                                                 data.begin() + static_cast<long>(offset + size)));
}

void pollPause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

std::string Rgb::hex() const {
    // Room for "#", six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
    return text;
}

Rgb Screenshot::at(int x, int y) const {
    // Outside the picture the answer is a colour that no real pixel has, so it matches nothing.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {-1, -1, -1};
    // Rows follow each other without padding, three bytes a pixel: in a picture 1280 wide, x 2 and
    // y 1 start at (1280 + 2) * 3 = 3846.
    size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

// --- The X server ------------------------------------------------------------

bool XDisplay::available() {
    return onPath("Xvfb") && onPath("xdotool") && onPath("import");
}

XDisplay::XDisplay() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // SIGTERM and not SIGKILL, so that Xvfb can remove its lock file and socket on the way
        // out.
        if (!endsWithParent(parent, SIGTERM))
            _exit(127);
        // No autorepeat (-r): on a loaded machine xdotool's release of a
        // key can come later than the repeat delay, and the key would be
        // pressed again (F1 twice opens two help windows).
        // Xvfb writes the display's number to this descriptor once it
        // takes clients, having chosen a free one.
        int fd = dup(ready[1]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // The number of the dup, which has no close-on-exec flag and so is still open in Xvfb.
        // ready[1] itself closes at exec.
        std::string displayFd = std::to_string(fd);
        // Without -noreset the server would reset when its last client leaves. The layout is set
        // by a client that ends before the terminal connects, and would be lost that way.
        std::vector<std::string> words = {
            "Xvfb",         "-displayfd", displayFd, "-screen",  "0",
            "1280x1024x24", "-nolisten",  "tcp",     "-noreset", "-r"};
        std::vector<char*> argv = argvOf(words);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, an Xvfb that dies early shows as the end of the pipe,
    // and the loop stops without waiting out its time.
    close(ready[1]);
    std::string number;
    auto deadline = Clock::now() + std::chrono::milliseconds(xTimeoutMs);
    // The number may arrive in pieces; only the newline tells that it is whole. "1" followed by
    // "2\n" is display 12, not 1.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        // Short polls bring the loop back to its deadline even when nothing arrives.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display = ":" + number.substr(0, number.find('\n'));
}

bool XDisplay::canSetLayout() {
    // Kept apart from available(), as only tests that ask for a layout need this program.
    return onPath("setxkbmap");
}

void XDisplay::setLayout(const std::string& layout) const {
    // Tests whether there is a result, not whether it holds text: setxkbmap succeeds without
    // printing, and an empty string still counts as success.
    if (!run(display, {"setxkbmap", "-layout", layout}))
        throw std::runtime_error("setxkbmap -layout " + layout + " failed");
}

XDisplay::~XDisplay() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// --- The terminal ------------------------------------------------------------

const std::vector<XTerminal::Kind>& XTerminal::kinds() {
    // The tests pick an entry by its index, so the order is part of the interface. Each argument
    // list ends in -e, because the terminals take what follows it as the command to run.
    static const std::vector<Kind> all = {
        {"xterm", "xterm", "xterm",
         [](const std::string& title, int cols, int rows) {
             return std::vector<std::string>{
                 "-T",    title,       "-tn",
                 "xterm", "-geometry", std::to_string(cols) + "x" + std::to_string(rows),
                 "-e"};
         }},
        {"xterm256", "xterm", "xterm-256color",
         [](const std::string& title, int cols, int rows) {
             return std::vector<std::string>{
                 "-T",        title,
                 "-tn",       "xterm-256color",
                 "-geometry", std::to_string(cols) + "x" + std::to_string(rows),
                 "-e"};
         }},
        {"urxvt", "urxvt", "",
         [](const std::string& title, int cols, int rows) {
             return std::vector<std::string>{"-title", title, "-geometry",
                                             std::to_string(cols) + "x" + std::to_string(rows),
                                             "-e"};
         }},
        {"st", "st", "",
         [](const std::string& title, int cols, int rows) {
             return std::vector<std::string>{
                 "-t", title, "-g", std::to_string(cols) + "x" + std::to_string(rows), "-e"};
         }},
    };
    return all;
}

bool XTerminal::installed(const Kind& kind) {
    return onPath(kind.program);
}

XTerminal::XTerminal(const XDisplay& x, const Kind& kind, const std::vector<std::string>& command,
                     const std::string& cwd, const std::map<std::string, std::string>& env,
                     int cols_, int rows_)
    : display(x), cols(cols_), rows(rows_) {
    // The process id and the counter make the title unique, which lets the window search below
    // match this terminal alone.
    static int counter = 0;
    const std::string title =
        "velum-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::vector<std::string> words = {kind.program};
    for (const std::string& a : kind.arguments(title, cols, rows))
        words.push_back(a);
    words.insert(words.end(), command.begin(), command.end());

    // A clean environment: what a user's session would give, no more.
    std::map<std::string, std::string> environment = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", cwd},
        {"LANG", "C.UTF-8"},
        {"DISPLAY", display.name()},
        {"USER", "root"},
        {"LOGNAME", "root"},
        {"SHELL", "/bin/sh"},
    };
    // Options for the sanitizers come through from the test's own environment, so that a sanitized
    // velum behaves as the test run asks.
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(pass))
            environment[pass] = value;
    // Put in last, so the caller's values win over the defaults above.
    for (const auto& [name, value] : env)
        environment[name] = value;
    std::vector<std::string> envWords;
    for (const auto& [name, value] : environment)
        envWords.push_back(name + "=" + value);

    std::vector<char*> argv = argvOf(words);
    std::vector<char*> envp = argvOf(envWords);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        if (!endsWithParent(parent, SIGTERM))
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // The command and the files it names without a path count from this directory.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        // exec returns only when it fails, so the second call is the fallback for a terminal
        // installed elsewhere. It searches the PATH of the test process, not the one in envp.
        execve(("/usr/bin/" + kind.program).c_str(), argv.data(), envp.data());
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("fork failed");

    auto deadline = Clock::now() + std::chrono::milliseconds(xTimeoutMs);
    while (window.empty() && Clock::now() < deadline) {
        // Once mapped, at its size: found earlier, a window may still be 1x1.
        if (auto found = run(display.name(),
                             {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})) {
            // The first line only, should the search print more than one window. The id has to be
            // stored before measure(), which asks for the geometry of `window`; it is cleared
            // again when the size is not usable yet.
            window = found->substr(0, found->find('\n'));
            if (!window.empty() && !measure())
                window.clear();
        }
        if (window.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Looked at in each round, so a terminal that cannot start fails the test at once and not
        // after the whole timeout.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            ended = true;
            throw std::runtime_error(kind.program + " ended before its window showed");
        }
    }
    if (window.empty())
        throw std::runtime_error(kind.program + "'s window did not show");
    // Without a window manager the keyboard goes where the focus is set
    // (and, by default, where the pointer is).
    xdotool({"mousemove", "--window", window, "1", "1"});
    xdotool({"windowfocus", window});
}

XTerminal::~XTerminal() {
    // Once `ended` is set the process has been reaped and its pid may belong to another one, so it
    // must not be signalled.
    if (pid > 0 && !ended) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string XTerminal::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    // A failed call looks like one without output. Lost input therefore shows only when the wait
    // after it times out.
    return run(display.name(), words).value_or("");
}

// The text area is cols x rows cells with a border of 2 pixels to the
// right and below (all of these terminals' default); what is left over on
// the left and above is border too (and rxvt-unicode's scroll bar).
bool XTerminal::measure() {
    std::string geometry = xdotool({"getwindowgeometry", "--shell", window});
    auto value = [&](const std::string& name) {
        size_t at = geometry.find(name + "=");
        // atoi stops at the end of the line. A name that is not there gives 0, so a failed query
        // ends in a cell width of 0 and measure() returns false.
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + name.size() + 1);
    };
    int width = value("WIDTH"), height = value("HEIGHT");
    const int border = 2;
    // The division rounds down, and the rest goes to the left and the top. For 80x25 in a window
    // of 500x329: cells of 496 / 80 = 6 by 325 / 25 = 13, left = 500 - 2 - 480 = 18 and top = 329
    // - 2 - 325 = 2.
    cellW = (width - 2 * border) / cols;
    cellH = (height - 2 * border) / rows;
    left = width - border - cols * cellW;
    top = height - border - rows * cellH;
    // No font is narrower than 4 pixels or lower than 6.
    return cellW >= 4 && cellH >= 6;
}

void XTerminal::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"key", "--delay", "30"};
    args.insert(args.end(), names.begin(), names.end());
    xdotool(args);
}

void XTerminal::type(const std::string& text) {
    xdotool({"type", "--delay", "30", text});
}

void XTerminal::click(int col, int row) {
    Box b = cell(col, row);
    // The middle of the cell, so that a pixel's error in the measured origin does not hit a
    // neighbour.
    xdotool({"mousemove", "--window", window, std::to_string(b.x + b.w / 2),
             std::to_string(b.y + b.h / 2), "click", "1"});
}

void XTerminal::resize(int newCols, int newRows) {
    // measure() turned round, with its border of 2: in the example there, 100x30 asks for 18 + 600
    // + 2 = 620 by 2 + 390 + 2 = 394. Cell size and origin stay as they are. The terminal may
    // still be at its old size on return, so callers wait for a cell.
    int width = left + newCols * cellW + 2, height = top + newRows * cellH + 2;
    xdotool({"windowsize", window, std::to_string(width), std::to_string(height)});
    cols = newCols;
    rows = newRows;
}

Screenshot XTerminal::shot() const {
    // Eight bits a channel give the maximum value of 255 that parsePpm insists on, and "ppm:-"
    // writes to the standard output that run() collects.
    auto data =
        run(display.name(), {"import", "-silent", "-window", window, "-depth", "8", "ppm:-"});
    return data ? parsePpm(*data) : Screenshot();
}

XTerminal::Box XTerminal::cell(int col, int row) const {
    return {left + col * cellW, top + row * cellH, cellW, cellH};
}

std::optional<Rgb> XTerminal::uniformColour(const Screenshot& s, int col, int row) const {
    Box b = cell(col, row);
    // Also the way out for an empty screenshot, and for a cell that lies beyond a window still
    // growing after a resize.
    if (b.x + b.w > s.width() || b.y + b.h > s.height())
        return std::nullopt;
    Rgb first = s.at(b.x, b.y);
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
            if (!(s.at(x, y) == first))
                return std::nullopt;
    return first;
}

XTerminal::CellTest XTerminal::uniform(std::optional<Rgb> colour) {
    // The colour is captured by value because the test is called after this function has returned.
    // Without a colour any single one will do.
    return [colour](const XTerminal& t, const Screenshot& s, int col, int row) {
        std::optional<Rgb> got = t.uniformColour(s, col, row);
        return got && (!colour || *got == *colour);
    };
}

XTerminal::CellTest XTerminal::notUniform() {
    return [](const XTerminal& t, const Screenshot& s, int col, int row) {
        // uniformColour gives nothing for a failed screenshot as well; the check of the width
        // keeps that from passing as a drawn cell.
        return s.width() > 0 && !t.uniformColour(s, col, row);
    };
}

::testing::AssertionResult XTerminal::waitForCell(int col, int row, const CellTest& test,
                                                  int timeoutMs) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Screenshot s;
    // The test runs at least once, however short the timeout, and the last screenshot is kept for
    // the failure message.
    do {
        s = shot();
        if (test(*this, s, col, row))
            return ::testing::AssertionSuccess();
        pollPause();
    } while (Clock::now() < deadline);
    std::optional<Rgb> got = uniformColour(s, col, row);
    return ::testing::AssertionFailure()
           << "cell " << col << "," << row << " did not change as awaited within " << timeoutMs
           << " ms; it is " << (got ? got->hex() : std::string("not uniform"));
}

::testing::AssertionResult
XTerminal::waitForFile(const std::string& path, const std::function<bool(const std::string&)>& test,
                       int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    do {
        // Read afresh in each round: the writer may be only half done, and the caller's test
        // decides when the text is complete.
        text = readFile(path);
        if (test(text))
            return ::testing::AssertionSuccess();
        pollPause();
    } while (Clock::now() < deadline);
    return ::testing::AssertionFailure()
           << path << " did not come as awaited within " << timeoutMs << " ms; it holds:\n"
           << text;
}

::testing::AssertionResult XTerminal::waitForExit(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // A process can be reaped only once. Without the flag, a second call would get an error
        // from waitpid and run into its timeout.
        if (ended || waitpid(pid, nullptr, WNOHANG) == pid) {
            ended = true;
            return ::testing::AssertionSuccess();
        }
        pollPause();
    } while (Clock::now() < deadline);
    return ::testing::AssertionFailure()
           << "the terminal did not end within " << timeoutMs << " ms";
}

std::string XTerminal::keepShot(const std::string& path) const {
    Screenshot s = shot();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << s.width() << " " << s.height() << "\n255\n";
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            Rgb c = s.at(x, y);
            // The casts write each channel as one raw byte; an int would come out as decimal
            // digits.
            out << static_cast<char>(c.r) << static_cast<char>(c.g) << static_cast<char>(c.b);
        }
    return path;
}
