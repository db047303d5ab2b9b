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

const char mouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char mouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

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

// CGA colour numbers (blue = 1, red = 4) to curses ones (red = 1, blue = 4).
const short cgaToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

} // namespace

namespace {

unsigned monochromeAttrs(uchar attr) {
    TMonoLook look = monochromeLook(attr);
    attr_t attrs = A_NORMAL;
    if (look.reverse)
        attrs |= A_REVERSE;
    if (look.underline)
        attrs |= A_UNDERLINE;
    if (look.bold)
        attrs |= A_BOLD;
    if (look.dim)
        attrs |= A_DIM;
    return static_cast<unsigned>(attrs);
}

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

    setUpColors();
    setUpKeys();
    setUpResetBytes();
    fullScreen = 1;
    writeAll(STDOUT_FILENO, mouseOn, sizeof mouseOn - 1);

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
    if (!suspended) {
        writeAll(STDOUT_FILENO, mouseOff, sizeof mouseOff - 1);
        endwin();
    }
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
    termiosSaved = 0;
}

void TTerminalBackend::setUpColors() {
    const char* noColor = std::getenv("NO_COLOR");
    bool wanted = noColor == nullptr || *noColor == '\0';
    if (wanted && has_colors() && start_color() == OK && COLORS >= 8) {
        if (COLORS >= 16 && COLOR_PAIRS > 128)
            colorMode = ColorMode::sixteen;
        else
            colorMode = ColorMode::eight;
    }
    // With 64 pairs (xterm, linux, screen) pair 0 must serve too: it is the
    // terminal's default, taken as light grey on black.
    bool pairZeroUsed = colorMode == ColorMode::eight && COLOR_PAIRS <= 64;
    if (pairZeroUsed)
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    else if (colorMode != ColorMode::mono)
        // ncurses returns to pair 0 after every update; as the terminal's
        // own colours that costs a reset, not a reset and two colours.
        use_default_colors();

    for (int attr = 0; attr < 256; ++attr) {
        int fg = attr & 0x0f, bg = (attr >> 4) & 0x07;
        Look& look = looks[attr];
        switch (colorMode) {
        case ColorMode::mono:
            look = {monochromeAttrs(static_cast<uchar>(attr)), 0};
            break;
        case ColorMode::sixteen:
            look.pair = static_cast<short>(1 + bg * 16 + fg);
            look.attrs = A_NORMAL;
            if (attr < 128)
                init_pair(look.pair, static_cast<short>(cgaToCurses[fg & 7] + (fg & 8)),
                          cgaToCurses[bg]);
            break;
        case ColorMode::eight:
            // Bright foregrounds are bold ones on eight-colour terminals.
            look.attrs = (fg & 8) ? A_BOLD : A_NORMAL;
            look.pair = static_cast<short>(bg * 8 + (fg & 7));
            if (pairZeroUsed)
                look.pair ^= 7; // light grey on black lands on pair 0
            else
                look.pair += 1;
            if (attr < 128 && !(fg & 8) && look.pair != 0)
                init_pair(look.pair, cgaToCurses[fg & 7], cgaToCurses[bg]);
            break;
        }
    }
}

void TTerminalBackend::setUpKeys() {
    for (const auto& key : terminfoKeys) {
        std::string bytes = capability(key.name);
        if (!bytes.empty())
            decoder.addSequence(bytes, key.keyCode, key.state);
    }
}

// What a fatal signal's handler writes: mouse off, normal attributes, the
// normal screen, a visible cursor.
void TTerminalBackend::setUpResetBytes() {
    std::string reset = mouseOff;
    for (const char* name : {"sgr0", "rmcup", "cnorm"})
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
    if (shownWidth != width || shown.size() != cells.size()) {
        shown.assign(cells.size(), TScreenCell{U'\0', 0xff}); // matches nothing
        shownWidth = width;
    }
    int screenCols = std::min(width, COLS), screenRows = std::min(height, LINES);
    for (int y = 0; y < screenRows; ++y)
        drawRow(cells, width, y, screenCols);
    placeCursor(cursor, cursorVisible, blockCursor);
    wnoutrefresh(stdscr);
    doupdate();
}

// Sends the span of the row that changed since the last flush.
void TTerminalBackend::drawRow(const std::vector<TScreenCell>& cells, int width, int y,
                               int screenCols) {
    size_t row = static_cast<size_t>(y) * width;
    int first = 0, last = screenCols - 1;
    while (first < screenCols && cells[row + first] == shown[row + first])
        ++first;
    if (first == screenCols)
        return;
    while (last > first && cells[row + last] == shown[row + last])
        --last;
    // A double-width character is sent whole, and so is one whose right half
    // is being overwritten.
    while (first > 0 && (cells[row + first].ch == 0 || shown[row + first].ch == 0))
        --first;
    if (last + 1 < screenCols && cells[row + last + 1].ch == 0)
        ++last;
    for (int x = first; x <= last; ++x) {
        const TScreenCell& cell = cells[row + x];
        shown[row + x] = cell;
        if (cell.ch != 0)
            putCell(x, y, cell, screenCols);
    }
}

void TTerminalBackend::putCell(int x, int y, const TScreenCell& cell, int screenCols) {
    wchar_t ch = static_cast<wchar_t>(cell.ch);
    int width = wcwidth(ch);
    if (width < 0)
        ch = L'?';
    else if (width == 0 || (width == 2 && x + 1 >= screenCols))
        ch = L' ';
    wchar_t text[2] = {ch, L'\0'};
    const Look& look = looks[cell.attr];
    cchar_t c;
    setcchar(&c, text, look.attrs, look.pair, nullptr);
    mvwadd_wch(stdscr, y, x, &c);
}

void TTerminalBackend::placeCursor(TPoint cursor, bool visible, bool block) {
    visible = visible && cursor.x >= 0 && cursor.y >= 0 && cursor.x < COLS && cursor.y < LINES;
    int shape = visible ? (block ? 2 : 1) : 0;
    if (shape != cursorShape) {
        // A terminal without a block cursor shows the normal one.
        if (curs_set(shape) == ERR && shape == 2)
            curs_set(1);
        cursorShape = shape;
    }
    // While hidden, the cursor stays wherever drawing left it: no moves.
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (visible)
        wmove(stdscr, cursor.y, cursor.x);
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
    shown.clear();
    clearok(curscr, TRUE);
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
    writeAll(STDOUT_FILENO, mouseOff, sizeof mouseOff - 1);
    endwin();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original);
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
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS)) {
        resizeterm(ws.ws_row, ws.ws_col);
        shown.clear();
    }
    // The child drew over everything: redraw it all from ncurses' copy.
    clearok(curscr, TRUE);
    cursorShape = -1;
    wnoutrefresh(stdscr);
    doupdate(); // back to program mode: raw, alternate screen
    writeAll(STDOUT_FILENO, mouseOn, sizeof mouseOn - 1);
    fullScreen = 1;
}

void TTerminalBackend::clearScreen() {
    if (!suspended) {
        shown.clear();
        clearok(curscr, TRUE);
        return;
    }
    std::string clear = capability("clear");
    if (clear.empty())
        return;
    std::fflush(stdout);
    tputs(clear.c_str(), 1, putStdout);
    std::fflush(stdout);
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
