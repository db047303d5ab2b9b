#ifndef TESTS_E2E_TERMINALS_XTERMINAL_H
#define TESTS_E2E_TERMINALS_XTERMINAL_H

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs a program in a real terminal emulator on a private X server, for
// end-to-end tests of what only a real terminal shows: the bytes its keys
// send with its default settings, its colours, its drawing.
//
//   XDisplay x;                                   // Xvfb on a free display
//   XTerminal term(x, XTerminal::kinds()[0], {VELUM_BINARY}, dir, env);
//   ASSERT_TRUE(term.waitForCell(40, 12, XTerminal::uniform(vgaGray)));
//   term.keys({"alt+k", "a"});                    // xdotool's key names
//   term.type("keys.asc");
//   term.click(22, 0);                            // a cell, 0-based
//   ASSERT_TRUE(term.waitForExit());
//
// Keys go through the X server (XTEST) to the focused terminal window, as
// a keyboard's would, so the terminal turns them into bytes its own way.
// The screen is looked at in screenshots (ImageMagick's import): a cell is
// the rectangle of pixels the terminal draws one character in, worked out
// from the window's size and its number of columns and rows.
//
// The emulator gets a clean environment (a private HOME, LANG=C.UTF-8 as
// Debian's default locale, no X resources), so that it runs with its own
// defaults. Every wait polls for a state and gives up after timeoutMs.
//
// Missing programs are for the caller to check (available(), installed()),
// to skip rather than fail; one that is there but does not start throws
// std::runtime_error.

// A wait only bounds a hang: generous, for a sanitized build on a loaded
// machine. A helper program (xdotool, import) that takes longer than its
// own bound is taken as failed.
constexpr int xTimeoutMs = 60000;
constexpr int xHelperTimeoutMs = 20000;

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb& a, const Rgb& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
    std::string hex() const;
};

class Screenshot {
public:
    Screenshot() = default;
    Screenshot(int width, int height, std::vector<unsigned char> rgb)
        : width_(width), height_(height), rgb_(std::move(rgb)) {}
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> rgb_;
};

// An X server of its own (Xvfb), ended with the object.
class XDisplay {
public:
    static bool available(); // Xvfb, xdotool and import are installed
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    const std::string& name() const { return display; }
    static bool canSetLayout(); // setxkbmap is installed
    // Sets the keyboard's layout (an XKB name: "us", "al"), for keys a test
    // types: xdotool types a character that no key has by mapping a spare
    // key to it for a moment, and a terminal slower than that moment finds
    // the key without it.
    void setLayout(const std::string& layout) const;

private:
    pid_t pid = -1;
    std::string display; // ":N"
};

class XTerminal {
public:
    struct Kind {
        std::string name;    // for test names: "xterm", "urxvt", ...
        std::string program; // what must be installed
        std::string term;    // TERM asked for (-tn); empty: the emulator's own
        std::function<std::vector<std::string>(const std::string& title, int cols, int rows)>
            arguments; // before the command
    };
    // xterm with TERM=xterm and with TERM=xterm-256color, rxvt-unicode, st.
    static const std::vector<Kind>& kinds();
    static bool installed(const Kind& kind);

    XTerminal(const XDisplay& display, const Kind& kind, const std::vector<std::string>& command,
              const std::string& cwd, const std::map<std::string, std::string>& env, int cols = 80,
              int rows = 25);
    ~XTerminal();
    XTerminal(const XTerminal&) = delete;
    XTerminal& operator=(const XTerminal&) = delete;

    // Key presses by xdotool's names: "alt+k", "F7", "shift+Left",
    // "ctrl+Insert", "Escape", "Return".
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);
    // A left click in the middle of a cell.
    void click(int col, int row);
    // Resizes the window to cols x rows cells.
    void resize(int cols, int rows);

    Screenshot shot() const;
    // The pixels of a cell in a screenshot: origin, width and height.
    struct Box {
        int x, y, w, h;
    };
    Box cell(int col, int row) const;
    // The cell's colour when all its pixels have it (a blank or a full
    // block), none when it shows a character or a pattern.
    std::optional<Rgb> uniformColour(const Screenshot& s, int col, int row) const;

    using CellTest = std::function<bool(const XTerminal&, const Screenshot&, int col, int row)>;
    static CellTest uniform(std::optional<Rgb> colour = std::nullopt);
    static CellTest notUniform();
    ::testing::AssertionResult waitForCell(int col, int row, const CellTest& test,
                                           int timeoutMs = xTimeoutMs) const;
    // Waits until the predicate holds for the file's contents.
    static ::testing::AssertionResult
    waitForFile(const std::string& path, const std::function<bool(const std::string&)>& test,
                int timeoutMs = xTimeoutMs);
    // Waits until the emulator has ended (it does when its program ends).
    ::testing::AssertionResult waitForExit(int timeoutMs = xTimeoutMs);

    // Saves a screenshot of the window as a PPM file, for a failure.
    std::string keepShot(const std::string& path) const;

    const std::string& windowId() const { return window; }
    bool hasEnded() const { return ended; }

private:
    const XDisplay& display;
    pid_t pid = -1;
    bool ended = false;
    std::string window;
    int cols, rows;
    int cellW = 0, cellH = 0, left = 0, top = 0;

    bool measure(); // false while the window is not at its size
    std::string xdotool(const std::vector<std::string>& args) const;
};

#endif
