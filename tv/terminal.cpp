#include "tv/terminal.h"
#include "tv/event.h"
#include "tv/keys.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

// Last: curses.h defines names (move, clear, refresh) that other headers use.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace {

// --- State the signal handlers use -------------------------------------
//
// Handlers may only touch these: plain flags, a pipe, and bytes prepared in
// advance, so that they stay async-signal-safe.

volatile sig_atomic_t pendingTermination = 0; // SIGTERM, SIGHUP or SIGINT seen
volatile sig_atomic_t pendingResize = 0;
volatile sig_atomic_t fullScreen = 0;  // the reset bytes are needed to restore
volatile sig_atomic_t inEventLoop = 0; // someone will look at the flags
int wakeRead = -1, wakeWrite = -1;
struct termios savedTermios;
volatile sig_atomic_t termiosSaved = 0;
char resetBytes[512];
size_t resetLength = 0;

const int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
const int terminationSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction previousActions[NSIG];

TTerminalBackend* activeBackend = nullptr;
std::terminate_handler previousTerminate = nullptr;

// The modes full-screen mode sets and takes back, beside what ncurses does:
// mouse reports; bracketed paste, so that a paste arrives as one piece and
// never as keys that could answer a dialog; and Alt as an ESC prefix. xterm
// with its default resources sends Alt+key in eight bits, which in a UTF-8
// locale is a Latin-1 character (Alt-K comes as "ë"); its metaSendsEscape
// and altSendsEscape modes are saved first and restored on the way out.
// Terminals that do not know a mode ignore it.
const char modesOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h"
                       "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h";
const char modesOff[] = "\x1b[?1039r\x1b[?1036r\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Beside them, the keypad's transmit mode from terminfo (smkx, rmkx): the
// key capabilities describe the keys in that mode, and some terminals send
// their modified keys only then (st sends Shift-End as CSI 1;2F there, as
// an erase-line control otherwise).

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void wakeEventLoop() {
    char byte = 0;
    ssize_t ignored = ::write(wakeWrite, &byte, 1);
    (void)ignored;
}

// Async-signal-safe: only write() and tcsetattr().
void restoreFromSignal() {
    if (fullScreen) {
        fullScreen = 0;
        writeAll(STDOUT_FILENO, resetBytes, resetLength);
    }
    if (termiosSaved)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    int savedErrno = errno;
    restoreFromSignal();
    struct sigaction old = previousActions[sig];
    if (old.sa_handler == SIG_IGN)
        old.sa_handler = SIG_DFL;
    sigaction(sig, &old, nullptr);
    // A signal that was sent comes again under the old action; a fault
    // happens again by itself when the handler returns.
    if (info == nullptr || info->si_code <= 0 || sig == SIGABRT)
        raise(sig);
    errno = savedErrno;
}

void onTerminationSignal(int sig) {
    int savedErrno = errno;
    if (!inEventLoop || pendingTermination) {
        // Nobody will look, or the user insists: end here.
        restoreFromSignal();
        _exit(128 + sig);
    }
    pendingTermination = sig;
    wakeEventLoop();
    errno = savedErrno;
}

void onResizeSignal(int) {
    int savedErrno = errno;
    pendingResize = 1;
    wakeEventLoop();
    errno = savedErrno;
}

void onTerminate() {
    if (activeBackend)
        activeBackend->restore();
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

void installHandler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, &previousActions[sig]);
}

void installSignalHandlers() {
    for (int sig : fatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigaction(sig, &action, &previousActions[sig]);
    }
    for (int sig : terminationSignals)
        installHandler(sig, onTerminationSignal);
    installHandler(SIGWINCH, onResizeSignal);
}

void removeSignalHandlers() {
    for (int sig : fatalSignals)
        sigaction(sig, &previousActions[sig], nullptr);
    for (int sig : terminationSignals)
        sigaction(sig, &previousActions[sig], nullptr);
    sigaction(SIGWINCH, &previousActions[SIGWINCH], nullptr);
}

void openWakePipe() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
}

void drainWakePipe() {
    char buffer[64];
    while (::read(wakeRead, buffer, sizeof buffer) > 0) {
    }
}

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A terminfo string, or empty when the terminal has none.
std::string capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1))
        return {};
    return s;
}

// Drops terminfo's padding marks ("$<5>"), which only tputs understands.
std::string withoutPadding(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t end = s.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

int putStdout(int c) {
    return std::putchar(c);
}

// A TERM value is shown back to the user: keep it to printable ASCII.
std::string printable(const char* s) {
    std::string out;
    for (; *s && out.size() < 64; ++s)
        out += (*s >= 0x20 && *s < 0x7f) ? *s : '?';
    return out;
}

// Why the terminal cannot be used, or empty when it can.
std::string terminalProblem(std::string& term) {
    if (!isatty(STDIN_FILENO))
        return "standard input is not a terminal";
    if (!isatty(STDOUT_FILENO))
        return "standard output is not a terminal";
    const char* env = std::getenv("TERM");
    if (env == nullptr || *env == '\0')
        return "TERM is not set";
    term = env;
    int error = 0;
    if (setupterm(const_cast<char*>(env), STDOUT_FILENO, &error) != OK) {
        if (error == -1)
            return "no terminfo database found";
        return "unknown terminal type '" + printable(env) + "'";
    }
    bool addressable = !capability("cup").empty();
    del_curterm(cur_term);
    if (!addressable)
        return "terminal type '" + printable(env) + "' cannot place the cursor";
    return {};
}

// Terminals are UTF-8; a C or POSIX locale would make ncursesw refuse
// everything beyond ASCII.
void selectUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The parameterised capability with the given arguments, or empty.
std::string withArguments(const char* name, int a, int b = 0) {
    std::string format = capability(name);
    if (format.empty())
        return {};
    char* s = tiparm(format.c_str(), a, b);
    return s ? withoutPadding(s) : std::string();
}

bool flag(const char* name) {
    return tigetflag(const_cast<char*>(name)) > 0;
}

int number(const char* name) {
    return tigetnum(const_cast<char*>(name));
}

// Whether the terminal takes the ECMA-48 cursor controls the renderer
// writes itself (every xterm, the Linux console, screen, tmux, VT100s).
bool speaksEcma48() {
    return withArguments("cup", 4, 9) == "\x1b[5;10H" && withArguments("cuf", 3) == "\x1b[3C" &&
           withArguments("cub", 3) == "\x1b[3D" && withArguments("cuu", 3) == "\x1b[3A" &&
           withArguments("cud", 3) == "\x1b[3B" && withoutPadding(capability("cub1")) == "\b" &&
           withoutPadding(capability("cr")) == "\r";
}

} // namespace

namespace {

const struct {
    const char* name;
    ushort keyCode;
    ushort state;
} terminfoKeys[] = {
    {"kf1", kbF1, 0},
    {"kf2", kbF2, 0},
    {"kf3", kbF3, 0},
    {"kf4", kbF4, 0},
    {"kf5", kbF5, 0},
    {"kf6", kbF6, 0},
    {"kf7", kbF7, 0},
    {"kf8", kbF8, 0},
    {"kf9", kbF9, 0},
    {"kf10", kbF10, 0},
    {"kf11", kbF11, 0},
    {"kf12", kbF12, 0},
    {"kcuu1", kbUp, 0},
    {"kcud1", kbDown, 0},
    {"kcub1", kbLeft, 0},
    {"kcuf1", kbRight, 0},
    {"khome", kbHome, 0},
    {"kend", kbEnd, 0},
    {"kpp", kbPgUp, 0},
    {"knp", kbPgDn, 0},
    {"kich1", kbIns, 0},
    {"kdch1", kbDel, 0},
    {"kcbt", kbShiftTab, kbShift},
    {"kDC", kbShiftDel, kbShift},
    {"kDC5", kbCtrlDel, kbCtrlShift},
    {"kIC", kbShiftIns, kbShift},
    {"kIC5", kbCtrlIns, kbCtrlShift},
    {"kLFT5", kbCtrlLeft, kbCtrlShift},
    {"kRIT5", kbCtrlRight, kbCtrlShift},
    {"kHOM5", kbCtrlHome, kbCtrlShift},
    {"kEND5", kbCtrlEnd, kbCtrlShift},
    {"kPRV5", kbCtrlPgUp, kbCtrlShift},
    {"kNXT5", kbCtrlPgDn, kbCtrlShift},
};

} // namespace

std::unique_ptr<TDisplayBackend> makeTerminalBackend() {
    std::string term;
    std::string problem = terminalProblem(term);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
        std::exit(1);
    }
    return std::make_unique<TTerminalBackend>(term);
}

TTerminalBackend::TTerminalBackend(const std::string& termName) {
    selectUtf8Locale();
    tcgetattr(STDIN_FILENO, &original);
    savedTermios = original;
    termiosSaved = 1;
    openWakePipe();
    // Ours before ncurses starts, so that it leaves these signals to us.
    installSignalHandlers();

    term = newterm(termName.c_str(), stdout, stdin);
    if (term == nullptr) {
        removeSignalHandlers();
        std::fprintf(stderr, "%s: cannot start the terminal '%s'\n", program_invocation_short_name,
                     printable(termName.c_str()).c_str());
        std::exit(1);
    }
    set_term(term);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE); // keys are decoded from the raw bytes
    scrollok(stdscr, FALSE);
    leaveok(stdscr, TRUE);
    typeahead(-1); // never cut an update short because input is waiting

    setUpRenderer();
    setUpKeys();
    setUpResetBytes();
    // ncurses holds back what starts full-screen mode (the alternate
    // screen) until an update; its empty one clears the screen.
    wnoutrefresh(stdscr);
    doupdate();
    fullScreen = 1;
    sendModesOn();

    activeBackend = this;
    previousTerminate = std::set_terminate(onTerminate);
}

TTerminalBackend::~TTerminalBackend() {
    restore();
    inEventLoop = 0;
    removeSignalHandlers();
    std::set_terminate(previousTerminate);
    activeBackend = nullptr;
    if (term)
        delscreen(term);
    for (int* fd : {&wakeRead, &wakeWrite})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

void TTerminalBackend::restore() {
    if (restored)
        return;
    restored = true;
    fullScreen = 0;
    if (!suspended)
        leaveScreen();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    termiosSaved = 0;
}

// Plain attributes, the normal cursor and autowrap as the renderer leaves
// them, the terminal's own modes back; then ncurses leaves the alternate screen.
void TTerminalBackend::leaveScreen() {
    std::string bytes = modesOff + withoutPadding(capability("rmkx"));
    for (const char* name : {"sgr0", "cnorm"})
        bytes += withoutPadding(capability(name));
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
    endwin();
    renderer.invalidate();
}

void TTerminalBackend::sendModesOn() {
    send(modesOn + withoutPadding(capability("smkx")));
}

void TTerminalBackend::send(const std::string& bytes) {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void TTerminalBackend::setUpRenderer() {
    TTerminalCaps caps;
    caps.ansi = speaksEcma48();
    TColorEnvironment colour;
    colour.colors = number("colors");
    colour.pairs = number("pairs");
    colour.canColor = caps.ansi && !capability("setaf").empty() && !capability("setab").empty() &&
                      colour.colors >= 8;
    colour.noColor = std::getenv("NO_COLOR");
    colour.colorTerm = std::getenv("COLORTERM");
    colour.velumPalette = std::getenv("VELUM_PALETTE");
    colour.term = std::getenv("TERM");
    colour.xtermVersion = std::getenv("XTERM_VERSION");
    colour.vteVersion = std::getenv("VTE_VERSION");
    colour.konsoleVersion = std::getenv("KONSOLE_VERSION");
    colour.multiplexer = std::getenv("TMUX") || std::getenv("STY");
    caps.colors = chooseColorMode(colour);
    std::string rep = withoutPadding(capability("rep"));
    caps.rep = !rep.empty() && rep.back() == 'b';
    // xterm itself (it says so in XTERM_VERSION) repeats any character; a
    // multiplexer in between may not, whatever TERM says.
    caps.repAny =
        caps.rep && std::getenv("XTERM_VERSION") && !std::getenv("TMUX") && !std::getenv("STY");
    caps.autoMargin = flag("am");
    caps.newlineGlitch = flag("xenl");
    caps.autoMarginCtl = withoutPadding(capability("smam")) == "\x1b[?7h" &&
                         withoutPadding(capability("rmam")) == "\x1b[?7l";
    caps.hpaVpa = withArguments("hpa", 4) == "\x1b[5G" && withArguments("vpa", 4) == "\x1b[5d";
    // A line feed that the tty does not turn into CR LF only goes down.
    termios modes{};
    caps.lineFeedDown = withoutPadding(capability("cud1")) == "\n" &&
                        tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                        (!(modes.c_oflag & OPOST) || !(modes.c_oflag & ONLCR));
    caps.cursorNormal = withoutPadding(capability("cnorm"));
    caps.cursorHidden = withoutPadding(capability("civis"));
    caps.cursorBlock = withoutPadding(capability("cvvis"));
    if (!caps.ansi) {
        caps.moveTo = [](int row, int col) { return withArguments("cup", row, col); };
        caps.reset = withoutPadding(capability("sgr0"));
        caps.bold = withoutPadding(capability("bold"));
        caps.dim = withoutPadding(capability("dim"));
        caps.underline = withoutPadding(capability("smul"));
        caps.reverse = withoutPadding(capability("rev"));
    }
    renderer = TScreenRenderer(std::move(caps));
}

void TTerminalBackend::setUpKeys() {
    for (const auto& key : terminfoKeys) {
        std::string bytes = capability(key.name);
        if (!bytes.empty())
            decoder.addSequence(bytes, key.keyCode, key.state);
    }
}

// What a fatal signal's handler writes: the terminal's modes back, normal attributes, the
// normal screen, a visible cursor.
void TTerminalBackend::setUpResetBytes() {
    std::string reset = modesOff + withoutPadding(capability("rmkx"));
    for (const char* name : {"sgr0", "smam", "rmcup", "cnorm"})
        reset += withoutPadding(capability(name));
    resetLength = std::min(reset.size(), sizeof resetBytes);
    std::memcpy(resetBytes, reset.data(), resetLength);
}

TPoint TTerminalBackend::size() const {
    int screenCols = COLS, screenRows = LINES;
    return {screenCols, screenRows};
}

void TTerminalBackend::flush(const std::vector<TScreenCell>& cells, TPoint cursor,
                             bool cursorVisible, bool blockCursor) {
    if (restored || suspended)
        return;
    int width = TScreen::screenWidth, height = TScreen::screenHeight;
    if (width <= 0 || height <= 0 || cells.size() != static_cast<size_t>(width) * height)
        return;
    if (width == COLS && height == LINES) {
        send(renderer.render(cells, width, height, cursor, cursorVisible, blockCursor));
        return;
    }
    // The terminal changed size and the views do not know yet: what fits.
    int cols = std::min(width, COLS), rows = std::min(height, LINES);
    std::vector<TScreenCell> fitting(static_cast<size_t>(cols) * rows);
    for (int y = 0; y < rows; ++y)
        std::copy_n(cells.begin() + static_cast<long>(y) * width, cols,
                    fitting.begin() + static_cast<long>(y) * cols);
    send(renderer.render(fitting, cols, rows, cursor, cursorVisible, blockCursor));
}

bool TTerminalBackend::getEvent(TEvent& event, bool wait) {
    inEventLoop = 1;
    for (;;) {
        if (handleSignals())
            return false;
        if (decoder.next(event)) {
            if (event.what & evMouse) {
                event.mouse.where.x = std::min(event.mouse.where.x, COLS - 1);
                event.mouse.where.y = std::min(event.mouse.where.y, LINES - 1);
            }
            return true;
        }
        int timeout = wait ? -1 : 0;
        if (decoder.hasPending()) {
            long long due = decoder.pendingSince() + TKeyDecoder::escTimeoutMs - nowMs();
            if (due <= 0) {
                decoder.flushPending(nowMs());
                continue;
            }
            if (wait)
                timeout = static_cast<int>(due);
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        int n = poll(fds, wakeRead >= 0 ? 2 : 1, timeout);
        if (n < 0 && errno != EINTR)
            terminate(SIGHUP);
        if (n <= 0) {
            if (!wait && !decoder.hasPending())
                return false;
            if (!wait && decoder.pendingSince() + TKeyDecoder::escTimeoutMs > nowMs())
                return false;
            continue;
        }
        if (fds[1].revents)
            drainWakePipe();
        if (fds[0].revents & POLLIN)
            readInput();
        else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            terminate(SIGHUP); // the terminal is gone
    }
}

void TTerminalBackend::readInput() {
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0)
        decoder.feed(std::string_view(buffer, static_cast<size_t>(n)), nowMs());
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        terminate(SIGHUP);
}

// Acts on the signals the handlers noted; true after a resize.
bool TTerminalBackend::handleSignals() {
    if (int sig = pendingTermination; sig != 0 && !terminating)
        terminate(sig);
    if (!pendingResize)
        return false;
    pendingResize = 0;
    checkSize();
    return true;
}

void TTerminalBackend::checkSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS)) {
        resizeterm(ws.ws_row, ws.ws_col);
    }
    // Whatever the terminal did with its contents, send everything again.
    renderer.invalidate();
}

void TTerminalBackend::terminate(int sig) {
    // The hook may read input itself; it must not come back here.
    if (!terminating && TScreen::terminateHook) {
        terminating = true;
        TScreen::terminateHook();
    }
    restore();
    std::exit(128 + sig);
}

void TTerminalBackend::suspend() {
    if (suspended || restored)
        return;
    fullScreen = 0;
    leaveScreen();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    // Once more after leaving: some terminals keep a cursor per screen.
    std::string normalCursor = withoutPadding(capability("cnorm"));
    writeAll(STDOUT_FILENO, normalCursor.data(), normalCursor.size());
    suspended = true;
}

void TTerminalBackend::resume() {
    if (!suspended || restored)
        return;
    suspended = false;
    // The screen may have changed size while the child ran.
    winsize ws{};
    bool resized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
                   (ws.ws_row != LINES || ws.ws_col != COLS);
    if (resized)
        resizeterm(ws.ws_row, ws.ws_col);
    // Back to program mode (raw, alternate screen), which ncurses clears;
    // then the child's drawing is painted over with the last frame.
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    renderer.invalidate();
    if (!resized)
        send(renderer.repaint());
    sendModesOn();
    fullScreen = 1;
}

void TTerminalBackend::clearScreen() {
    if (!suspended) {
        renderer.invalidate();
        return;
    }
    std::string clear = capability("clear");
    if (clear.empty())
        return;
    std::fflush(stdout);
    tputs(clear.c_str(), 1, putStdout);
    std::fflush(stdout);
}

// The bytes the terminal holds, and the keys already read but not yet taken.
void TTerminalBackend::discardInput() {
    tcflush(STDIN_FILENO, TCIFLUSH);
    decoder.discard();
}

void TTerminalBackend::waitForKey() {
    struct termios current;
    bool changed = false;
    if (tcgetattr(STDIN_FILENO, &current) == 0) {
        // Non-canonical, so that a single key counts, not a whole line.
        struct termios waiting = current;
        waiting.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        waiting.c_cc[VMIN] = 1;
        waiting.c_cc[VTIME] = 0;
        changed = tcsetattr(STDIN_FILENO, TCSANOW, &waiting) == 0;
    }
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        int n = poll(fds, wakeRead >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[0].revents)
            break;
        drainWakePipe();
        if (pendingTermination)
            break; // the event loop acts on it after resume
    }
    if (changed)
        tcsetattr(STDIN_FILENO, TCSANOW, &current);
}
