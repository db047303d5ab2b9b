#include "tv/screenrenderer.h"

#include <clocale>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <wchar.h>

namespace {

// --- A small terminal ----------------------------------------------------

// A cell's colour: 0 to 15 for the terminal's own sixteen, these for the
// others.
int indexedColour(int n) {
    return 0x1000000 + n;
}
int directColour(int r, int g, int b) {
    return 0x2000000 + (r << 16) + (g << 8) + b;
}
//
// Enough of an xterm to check what the renderer sends: cursor moves, SGR,
// REP, autowrap with the pending-wrap column, cursor visibility, UTF-8 and
// double-width characters. Anything else it does not know fails the test.

struct VtCell {
    char32_t ch = U' ';
    int fg = -1, bg = -1; // -1: the terminal's default
    bool bold = false, dim = false, underline = false, reverse = false;
};

class Vt {
public:
    Vt(int w, int h) : width(w), height(h), cells(static_cast<size_t>(w) * h) {}

    int width, height;
    std::vector<VtCell> cells;
    int x = 0, y = 0;
    bool pendingWrap = false, autowrap = true, cursorVisible = true, scrolled = false;
    bool repeatsAny = false;  // as xterm: multibyte characters too
    bool wrapsAtOnce = false; // no newline glitch: the last column wraps straight away
    // As tmux: the pending wrap is a column past the last, which a move up
    // or down keeps (the next character still wraps first).
    bool verticalMovesKeepWrap = false;
    std::string errors;

    VtCell& at(int cx, int cy) { return cells[static_cast<size_t>(cy) * width + cx]; }

    // Something else drew on the screen (a child program).
    void scramble() {
        for (VtCell& c : cells)
            c = VtCell{U'#', 3, 5, true, false, true, false};
        pen = VtCell{};
        pen.underline = true;
        x = y = 0;
        pendingWrap = false;
    }

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i);
            } else if (b == '\r') {
                x = 0;
                pendingWrap = false;
                ++i;
            } else if (b == '\b') {
                if (x > 0)
                    --x;
                pendingWrap = false;
                ++i;
            } else if (b == '\n') {
                if (y == height - 1)
                    scrolled = true;
                else
                    ++y;
                pendingWrap = false;
                ++i;
            } else if (b < 0x20 || b == 0x7f) {
                errors += "control byte " + std::to_string(b) + "; ";
                ++i;
            } else {
                i = utf8(bytes, i);
            }
        }
    }

private:
    VtCell pen;
    char32_t lastPrinted = 0;

    size_t escape(const std::string& s, size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            errors += "bare escape; ";
            return i + 1;
        }
        size_t j = i + 2;
        bool priv = j < s.size() && s[j] == '?';
        if (priv)
            ++j;
        std::vector<int> params;
        std::string digits;
        bool any = false;
        while (j < s.size() && (isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) {
            any = true;
            if (s[j] == ';') {
                params.push_back(digits.empty() ? 0 : std::stoi(digits));
                digits.clear();
            } else {
                digits += s[j];
            }
            ++j;
        }
        if (any)
            params.push_back(digits.empty() ? 0 : std::stoi(digits));
        if (j >= s.size()) {
            errors += "unfinished sequence; ";
            return j;
        }
        control(s[j], priv, params);
        return j + 1;
    }

    static int param(const std::vector<int>& p, size_t i, int def) {
        return i < p.size() && p[i] != 0 ? p[i] : def;
    }

    void control(char final, bool priv, const std::vector<int>& p) {
        if (priv) {
            for (int n : p) {
                if (n == 7)
                    autowrap = final == 'h';
                else if (n == 25)
                    cursorVisible = final == 'h';
                else if (n != 12) // blinking: not checked
                    errors += "private mode " + std::to_string(n) + "; ";
            }
            return;
        }
        int n = param(p, 0, 1);
        switch (final) {
        case 'H':
            y = std::min(param(p, 0, 1), height) - 1;
            x = std::min(param(p, 1, 1), width) - 1;
            break;
        case 'A':
            y = std::max(0, y - n);
            if (verticalMovesKeepWrap)
                return;
            break;
        case 'B':
            y = std::min(height - 1, y + n);
            if (verticalMovesKeepWrap)
                return;
            break;
        case 'C':
            x = std::min(width - 1, x + n);
            break;
        case 'D':
            x = std::max(0, x - n);
            break;
        case 'G':
            x = std::min(n, width) - 1;
            break;
        case 'd':
            y = std::min(n, height) - 1;
            if (verticalMovesKeepWrap)
                return;
            break;
        case 'b':
            // As tmux does: only an ASCII character is repeated.
            if (lastPrinted >= 0x80 && !repeatsAny)
                errors += "repeat of a multibyte character; ";
            for (int k = 0; k < n && lastPrinted; ++k)
                print(lastPrinted);
            return; // a repeat keeps the wrap state
        case 'm':
            sgr(p);
            return;
        default:
            errors += std::string("sequence ") + final + "; ";
            return;
        }
        pendingWrap = false;
    }

    void sgr(std::vector<int> p) {
        if (p.empty())
            p.push_back(0);
        for (size_t i = 0; i < p.size(); ++i) {
            int n = p[i];
            if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (n == 38 ? pen.fg : pen.bg) = indexedColour(p[i + 2]);
                i += 2;
            } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                (n == 38 ? pen.fg : pen.bg) = directColour(p[i + 2], p[i + 3], p[i + 4]);
                i += 4;
            } else if (n == 0)
                pen = VtCell{};
            else if (n == 1)
                pen.bold = true;
            else if (n == 2)
                pen.dim = true;
            else if (n == 4)
                pen.underline = true;
            else if (n == 7)
                pen.reverse = true;
            else if (n == 22)
                pen.bold = pen.dim = false;
            else if (n == 24)
                pen.underline = false;
            else if (n == 27)
                pen.reverse = false;
            else if (n >= 30 && n <= 37)
                pen.fg = n - 30;
            else if (n >= 90 && n <= 97)
                pen.fg = n - 90 + 8;
            else if (n >= 40 && n <= 47)
                pen.bg = n - 40;
            else
                errors += "SGR " + std::to_string(n) + "; ";
        }
    }

    size_t utf8(const std::string& s, size_t i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
        char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0f : extra == 1 ? b & 0x1f : b;
        if (b >= 0x80 && extra == 0)
            errors += "stray UTF-8 byte; ";
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
                errors += "bad UTF-8; ";
                return i + k;
            }
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        }
        print(c);
        return i + 1 + extra;
    }

    // Writing over either half of a double-width character blanks the other.
    void breakWide(int cx) {
        if (at(cx, y).ch == 0 && cx > 0)
            at(cx - 1, y).ch = U' ';
        if (cx + 1 < width && at(cx + 1, y).ch == 0)
            at(cx + 1, y).ch = U' ';
    }

    void print(char32_t c) {
        int w = ::wcwidth(static_cast<wchar_t>(c));
        if (w < 1) {
            errors += "unprintable character " + std::to_string(c) + "; ";
            return;
        }
        if (pendingWrap && autowrap) {
            x = 0;
            if (y == height - 1)
                scrolled = true;
            else
                ++y;
        }
        pendingWrap = false;
        if (w == 2 && x == width - 1) {
            errors += "wide character in the last column; ";
            return;
        }
        breakWide(x);
        VtCell cell = pen;
        cell.ch = c;
        at(x, y) = cell;
        if (w == 2) {
            breakWide(x + 1);
            cell.ch = 0;
            at(x + 1, y) = cell;
        }
        lastPrinted = c;
        x += w;
        if (x >= width && wrapsAtOnce && autowrap) {
            x = 0;
            if (y == height - 1)
                scrolled = true;
            else
                ++y;
        } else if (x >= width) {
            x = width - 1;
            pendingWrap = autowrap;
        }
    }
};

// --- How a frame must look ------------------------------------------------

const int cgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

VtCell expectedLook(const TScreenCell& cell, TTerminalCaps::Colors colors) {
    VtCell want;
    int fg = cell.attr & 0x0f, bg = (cell.attr >> 4) & 0x07;
    switch (colors) {
    case TTerminalCaps::Colors::sixteen:
        want.fg = cgaToAnsi[fg & 7] + (fg & 8);
        want.bg = cgaToAnsi[bg];
        break;
    case TTerminalCaps::Colors::indexed:
        want.fg = indexedColour(indexedColor(fg));
        want.bg = indexedColour(indexedColor(bg));
        break;
    case TTerminalCaps::Colors::direct: {
        TRgb f = vgaColor(fg), b = vgaColor(bg);
        want.fg = directColour(f.r, f.g, f.b);
        want.bg = directColour(b.r, b.g, b.b);
        break;
    }
    case TTerminalCaps::Colors::eight:
        want.fg = cgaToAnsi[fg & 7];
        want.bg = cgaToAnsi[bg];
        want.bold = fg & 8;
        break;
    case TTerminalCaps::Colors::mono: {
        TMonoLook look = monochromeLook(cell.attr);
        want.bold = look.bold;
        want.dim = look.dim;
        want.underline = look.underline;
        want.reverse = look.reverse;
        break;
    }
    }
    return want;
}

// In 24 bits a fixed 256-colour entry (16 to 255) is as good as the colour
// it shows.
bool sameColour(int got, int want, TTerminalCaps::Colors colors) {
    if (colors == TTerminalCaps::Colors::direct && got >= indexedColour(16) &&
        got <= indexedColour(255)) {
        TRgb c = xterm256Color(got - indexedColour(0));
        got = directColour(c.r, c.g, c.b);
    }
    return got == want;
}

// Compares the terminal with a frame that holds only characters it can show
// and whole double-width characters (the right half carrying the left
// half's attribute); returns what differs.
std::string difference(Vt& vt, const std::vector<TScreenCell>& frame, TTerminalCaps::Colors colors,
                       bool skipBottomRight = false) {
    std::string diff;
    for (int y = 0; y < vt.height; ++y)
        for (int x = 0; x < vt.width; ++x) {
            const TScreenCell& want = frame[static_cast<size_t>(y) * vt.width + x];
            bool endsBottomRight =
                y == vt.height - 1 &&
                (x == vt.width - 1 || (x == vt.width - 2 && frame[frame.size() - 1].ch == 0));
            if (skipBottomRight && endsBottomRight)
                continue;
            const VtCell& got = vt.at(x, y);
            VtCell look = expectedLook(want, colors);
            bool same = got.ch == want.ch && sameColour(got.fg, look.fg, colors) &&
                        sameColour(got.bg, look.bg, colors) && got.bold == look.bold &&
                        got.dim == look.dim && got.underline == look.underline &&
                        got.reverse == look.reverse;
            if (!same && diff.size() < 400)
                diff += "(" + std::to_string(x) + "," + std::to_string(y) + ") ch " +
                        std::to_string(got.ch) + " fg " + std::to_string(got.fg) + " bg " +
                        std::to_string(got.bg) + ", want ch " + std::to_string(want.ch) + " attr " +
                        std::to_string(want.attr) + "; ";
        }
    return diff;
}

class Utf8Locale : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            GTEST_SKIP() << "no C.UTF-8 locale";
    }
};

std::vector<TScreenCell> blankFrame(int w, int h, uchar attr = 0x07) {
    return std::vector<TScreenCell>(static_cast<size_t>(w) * h, TScreenCell{U' ', attr});
}

void putText(std::vector<TScreenCell>& frame, int w, int x, int y, const std::u32string& text,
             uchar attr) {
    for (char32_t c : text)
        frame[static_cast<size_t>(y) * w + x++] = TScreenCell{c, attr};
}

TTerminalCaps xtermCaps() {
    TTerminalCaps caps;
    caps.colors = TTerminalCaps::Colors::sixteen;
    caps.autoMarginCtl = true;
    caps.cursorNormal = "\x1b[?12l\x1b[?25h";
    caps.cursorHidden = "\x1b[?25l";
    caps.cursorBlock = "\x1b[?12;25h";
    return caps;
}

// A renderer that has sent a first frame (blank, cursor at the top left).
struct Primed {
    int w, h;
    TScreenRenderer renderer;
    std::vector<TScreenCell> frame;
    Primed(int w_, int h_, TTerminalCaps caps = xtermCaps(), uchar attr = 0x07)
        : w(w_), h(h_), renderer(caps), frame(blankFrame(w_, h_, attr)) {
        renderer.render(frame, w, h, {0, 0}, true, false);
    }
    std::string render(TPoint cursor = {0, 0}, bool visible = true, bool block = false) {
        return renderer.render(frame, w, h, cursor, visible, block);
    }
    TScreenCell& at(int x, int y) { return frame[static_cast<size_t>(y) * w + x]; }
};

// --- Exact bytes ----------------------------------------------------------

TEST_F(Utf8Locale, AnUnchangedFrameSendsNothing) {
    Primed p(10, 3);
    EXPECT_EQ(p.render(), "");
    p.at(4, 1) = {U'x', 0x1e};
    p.render({6, 2});
    EXPECT_EQ(p.render({6, 2}), "");
}

TEST_F(Utf8Locale, AttributesChangeOnlyWhatDiffers) {
    struct Case {
        const char* what;
        uchar attr;
        const char* bytes; // after the first frame of grey on black
    } cases[] = {
        {"only the foreground", 0x04, "\x1b[31mx\b"},
        {"a bright foreground", 0x0c, "\x1b[91mx\b"},
        {"only the background", 0x17, "\x1b[44mx\b"},
        {"both, in one sequence", 0x1e, "\x1b[93;44mx\b"},
        {"neither", 0x07, "x\b"},
        {"the blink bit is no bright background", 0xf7, "\x1b[47mx\b"},
    };
    for (const Case& c : cases) {
        Primed p(10, 3);
        p.at(0, 0) = {U'x', c.attr};
        EXPECT_EQ(p.render(), c.bytes) << c.what;
    }
}

TEST_F(Utf8Locale, AttributesPersistBetweenFrames) {
    Primed p(10, 3);
    p.at(0, 0) = {U'x', 0x1e};
    p.render({1, 0});
    p.at(1, 0) = {U'y', 0x1e};
    EXPECT_EQ(p.render({2, 0}), "y"); // cursor in place, colours in effect
}

TEST_F(Utf8Locale, TheCursorTakesTheShortestWay) {
    struct Case {
        const char* what;
        TPoint from, to;
        const char* move;
    } cases[] = {
        {"already there", {5, 1}, {5, 1}, ""},
        {"one back", {5, 1}, {4, 1}, "\b"},
        {"far back: to the column", {30, 1}, {2, 1}, "\x1b[3G"},
        {"to the start of the row", {30, 1}, {0, 1}, "\r"},
        {"forward", {5, 1}, {25, 1}, "\x1b[20C"},
        {"up", {5, 3}, {5, 1}, "\x1b[2A"},
        {"down", {5, 1}, {5, 2}, "\x1b[B"},
        {"elsewhere", {5, 1}, {60, 20}, "\x1b[21;61H"},
        {"home", {50, 20}, {0, 0}, "\x1b[H"},
        {"far down to the first column", {50, 1}, {0, 20}, "\x1b[21H"},
    };
    for (const Case& c : cases) {
        Primed p(80, 25);
        p.render(c.from);
        EXPECT_EQ(p.render(c.to), c.move) << c.what;
    }
}

TEST_F(Utf8Locale, ShortGapsAreFilledWithTheCellsThemselves) {
    Primed p(20, 2);
    putText(p.frame, 20, 0, 0, U"abcdefgh", 0x07);
    p.render({8, 0});
    p.at(0, 0).ch = U'A';
    p.at(2, 0).ch = U'C';
    p.at(15, 0).ch = U'Z';
    // "b" costs one byte where "\e[C" costs three; the long gap is a move.
    EXPECT_EQ(p.render({8, 0}), "\rAbC\x1b[12CZ\x1b[8D");
}

TEST_F(Utf8Locale, RunsOfOneAsciiCharacterAreRepeatedWhereTheTerminalCan) {
    TTerminalCaps caps = xtermCaps();
    caps.rep = true;
    Primed p(20, 2, caps);
    putText(p.frame, 20, 0, 0, std::u32string(12, U'='), 0x07);
    putText(p.frame, 20, 0, 1, std::u32string(5, U'\u2500'), 0x07);
    EXPECT_EQ(p.render({0, 0}),
              "=\x1b[11b\x1b[2H\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\x1b[H");
    caps.repAny = true;
    Primed xterm(20, 2, caps);
    xterm.frame = p.frame;
    EXPECT_EQ(xterm.render({0, 0}), "=\x1b[11b\x1b[2H\xe2\x94\x80\x1b[4b\x1b[H");
    caps.rep = false;
    Primed without(20, 2, caps);
    without.frame = p.frame;
    EXPECT_EQ(without.render({0, 2}, false).find("\x1b[11b"), std::string::npos);
}

TEST_F(Utf8Locale, ARepeatRunsOverUnchangedCellsBetweenTwoChanges) {
    TTerminalCaps caps = xtermCaps();
    caps.rep = true;
    Primed p(40, 2, caps);
    putText(p.frame, 40, 0, 0, std::u32string(10, U'a'), 0x07);
    putText(p.frame, 40, 20, 0, std::u32string(10, U'b'), 0x07);
    p.render({30, 0});
    // Blanks where the letters were: the ten blanks between them, unchanged,
    // go along in the one repeat instead of "\e[9b\e[10C \e[9b".
    putText(p.frame, 40, 0, 0, std::u32string(30, U' '), 0x07);
    EXPECT_EQ(p.render({30, 0}), "\r \x1b[29b");
    // Up to the last change: the blanks after it are left alone.
    putText(p.frame, 40, 0, 1, std::u32string(12, U'c'), 0x07);
    p.render({0, 0});
    putText(p.frame, 40, 0, 1, std::u32string(12, U' '), 0x07);
    EXPECT_EQ(p.render({12, 1}), "\x1b[B \x1b[11b");
}

TEST_F(Utf8Locale, AfterTheLastColumnTheWrapOrACarriageReturnMovesTheCursor) {
    // The next character goes to the start of the next row by itself, and
    // the cells before a change there may go along.
    Primed p(10, 3);
    p.at(9, 0).ch = U'x';
    p.at(2, 1).ch = U'y';
    EXPECT_EQ(p.render({3, 1}), "\x1b[9Cx  y"); // not "\x1b[9Cx\x1b[2;3Hy"
    // With the newline glitch the cursor is still on the row it wrote: a
    // carriage return takes it to the row's start.
    TTerminalCaps caps = xtermCaps();
    caps.lineFeedDown = true;
    caps.hpaVpa = false;
    Primed q(10, 3, caps);
    q.at(9, 0).ch = U'x';
    q.at(0, 2).ch = U'z';
    EXPECT_EQ(q.render({1, 2}), "\x1b[9Cx\r\n\nz"); // not "\x1b[9Cx\x1b[3Hz"
    // Without it the cursor has moved on already: no carriage return then.
    caps.newlineGlitch = false;
    Primed r(10, 3, caps);
    r.at(9, 0).ch = U'x';
    r.at(0, 2).ch = U'z';
    EXPECT_EQ(r.render({1, 2}), "\x1b[9Cx\x1b[3Hz");
    // Nor when nothing is written after: the cursor goes to the next row by
    // a move.
    Primed t(10, 3);
    t.at(9, 0).ch = U'x';
    EXPECT_EQ(t.render({0, 1}), "\x1b[9Cx\x1b[2H");
}

// A column at the right edge (a zoomed window's scroll bar): after each cell
// the pending wrap is kept by a move up or down in tmux, which keeps it as a
// column past the last, so the next cell is reached through the wrap (the
// cell below sent again, then across), from the row's start, or after a move
// forward, which ends the wrap on the last column; never by a move down
// alone.
TEST_F(Utf8Locale, DownTheLastColumnTheCursorIsPlacedAgain) {
    Primed p(10, 5);
    for (int y = 0; y < 4; ++y)
        p.at(9, y).ch = U'#';
    EXPECT_EQ(p.render({0, 4}), "\x1b[9C# \x1b[8C# \x1b[8C# \x1b[8C#\x1b[5H");
    TTerminalCaps caps = xtermCaps();
    caps.lineFeedDown = true;
    Primed q(10, 5, caps);
    for (int y = 0; y < 4; ++y)
        q.at(9, y).ch = U'#';
    EXPECT_EQ(q.render({0, 4}), "\x1b[9C#\x1b[C\n#\x1b[C\n#\x1b[C\n#\r\n");
}

TEST_F(Utf8Locale, WideCharactersAdvanceTwoColumns) {
    Primed p(10, 2);
    p.frame[0] = {U'\u4e2d', 0x07};
    p.frame[1] = {0, 0x07};
    p.frame[2] = {U'a', 0x07};
    EXPECT_EQ(p.render({3, 0}), "\xe4\xb8\xad"
                                "a");
    // A change to the right half alone sends the whole character again.
    p.frame[1].attr = 0x70;
    p.frame[0].attr = 0x70;
    EXPECT_EQ(p.render({3, 0}), "\r\x1b[30;47m\xe4\xb8\xad\x1b[C");
}

TEST_F(Utf8Locale, CharactersTheTerminalCannotShowAreReplaced) {
    Primed p(10, 2);
    p.frame[0] = {U'\a', 0x07};              // a control
    p.frame[1] = {U'\u0301', 0x07};          // a combining mark alone
    p.frame[2] = {U'\u4e2d', 0x07};          // double width, right half taken
    p.frame[3] = {U'b', 0x07};               //
    p.frame[4] = {0, 0x07};                  // a right half with no left one
    p.frame[5] = {char32_t(0x110000), 0x07}; // no character at all
    EXPECT_EQ(p.render({6, 0}), "?  b ?");
}

TEST_F(Utf8Locale, TheBottomRightCellIsWrittenWithoutScrolling) {
    Primed p(4, 2);
    p.at(3, 1).ch = U'z';
    EXPECT_EQ(p.render({0, 0}, false), "\x1b[?25l\x1b[2;4H\x1b[?7lz\x1b[?7h");
    // After the last column the cursor's place is not trusted.
    p.at(2, 1).ch = U'y';
    EXPECT_EQ(p.render({0, 0}, false), "\x1b[2;3Hy");
}

TEST_F(Utf8Locale, CursorShapeIsSentOnlyWhenItChanges) {
    Primed p(10, 2);
    EXPECT_EQ(p.render({0, 0}, false), "\x1b[?25l");
    EXPECT_EQ(p.render({0, 0}, false), "");
    EXPECT_EQ(p.render({2, 0}, true, true), "  \x1b[?12;25h"); // blanks: shorter than a move
    EXPECT_EQ(p.render({2, 0}, true, false), "\x1b[?12l\x1b[?25h");
    EXPECT_EQ(p.render({2, 0}, true, false), "");
    EXPECT_EQ(p.render({12, 0}, true, false), "\x1b[?25l"); // outside: hidden
}

TEST_F(Utf8Locale, InvalidateRepaintsEverything) {
    TTerminalCaps caps = xtermCaps();
    TScreenRenderer fresh(caps), used(caps);
    std::vector<TScreenCell> frame = blankFrame(6, 2, 0x1f);
    putText(frame, 6, 1, 0, U"abc", 0x70);
    used.render(blankFrame(6, 2), 6, 2, {0, 0}, true, false);
    used.render(frame, 6, 2, {1, 1}, true, false);
    used.invalidate();
    std::string first = fresh.render(frame, 6, 2, {1, 1}, true, false);
    EXPECT_EQ(used.render(frame, 6, 2, {1, 1}, true, false), first);
    used.invalidate();
    EXPECT_EQ(used.repaint(), first);
    EXPECT_EQ(first.substr(0, 13), "\x1b[H\x1b[0;97;44m");
}

TEST_F(Utf8Locale, ANewSizeRepaintsEverything) {
    TScreenRenderer fresh(xtermCaps()), used(xtermCaps());
    std::vector<TScreenCell> frame = blankFrame(8, 3, 0x1f);
    used.render(blankFrame(6, 2, 0x1f), 6, 2, {0, 0}, true, false);
    EXPECT_EQ(used.render(frame, 8, 3, {0, 0}, true, false),
              fresh.render(frame, 8, 3, {0, 0}, true, false));
}

// The start: menu bar, desktop, status line and a box with a shadow in the
// middle, all sent at once. Row by row that is five colour changes a row of
// the box (desktop, frame, text, frame, shadow); one pass per colour sets
// each colour once, which is what the bytes of the first frame come to.
std::vector<TScreenCell> aboutBoxFrame(int w, int h) {
    std::vector<TScreenCell> frame = blankFrame(w, h, 0x71);
    for (TScreenCell& cell : frame)
        cell.ch = U'\u2591';
    putText(frame, w, 0, 0, U"  File  Edit  Help" + std::u32string(w - 18, U' '), 0x70);
    putText(frame, w, 2, 0, U"F", 0x74);
    putText(frame, w, 8, 0, U"E", 0x74);
    putText(frame, w, 14, 0, U"H", 0x74);
    putText(frame, w, 0, h - 1, U" F1 Help  Alt-X Exit" + std::u32string(w - 20, U' '), 0x70);
    const int left = 20, top = 7, boxW = 40, boxH = 9;
    for (int y = top; y < top + boxH; ++y) {
        bool edge = y == top || y == top + boxH - 1;
        for (int x = left; x < left + boxW; ++x) {
            bool side = x == left || x == left + boxW - 1;
            char32_t c = edge ? U'\u2550' : side ? U'\u2551' : U' ';
            frame[static_cast<size_t>(y) * w + x] = {
                c, static_cast<uchar>(edge || side ? 0x7f : 0x70)};
        }
        if (y > top && y < top + boxH - 1)
            putText(frame, w, left + 12, y, U"About the program", 0x70);
    }
    // The shadow: two columns to the right, one row below, dark on black.
    for (int y = top + 1; y <= top + boxH; ++y)
        for (int x = y == top + boxH ? left + 2 : left + boxW; x < left + boxW + 2; ++x)
            frame[static_cast<size_t>(y) * w + x].attr = 0x08;
    return frame;
}

TEST_F(Utf8Locale, AFirstFrameSetsEachColourOnce) {
    const int w = 80, h = 25;
    std::vector<TScreenCell> frame = aboutBoxFrame(w, h);
    struct Case {
        TTerminalCaps::Colors colors;
        size_t bytes;         // all of the first frame, hidden cursor included
        size_t colourChanges; // 0: not counted
    };
    // Where a colour change is as short as a move (the terminal's 16), the
    // rows may as well go in reading order.
    for (Case c : {Case{TTerminalCaps::Colors::indexed, 5373, 5},
                   Case{TTerminalCaps::Colors::direct, 5398, 5},
                   Case{TTerminalCaps::Colors::sixteen, 5303, 0}}) {
        TTerminalCaps caps = xtermCaps();
        caps.colors = c.colors;
        caps.rep = true;
        TScreenRenderer renderer(caps);
        std::string bytes = renderer.render(frame, w, h, {0, 0}, false, false);
        Vt vt(w, h);
        vt.feed(bytes);
        ASSERT_EQ(vt.errors, "") << colorModeName(c.colors);
        EXPECT_EQ(difference(vt, frame, c.colors), "") << colorModeName(c.colors);
        // Menu bar and text, hot letters, desktop, frame, shadow.
        size_t sgr = 0;
        for (size_t at = bytes.find("\x1b["); at != std::string::npos;
             at = bytes.find("\x1b[", at + 1)) {
            size_t end = bytes.find_first_not_of("0123456789;", at + 2);
            sgr += end != std::string::npos && bytes[end] == 'm';
        }
        if (c.colourChanges > 0) {
            EXPECT_EQ(sgr, c.colourChanges) << colorModeName(c.colors);
        }
        EXPECT_EQ(bytes.size(), c.bytes) << colorModeName(c.colors);
    }
}

TEST_F(Utf8Locale, EightColoursShowBrightAsBold) {
    TTerminalCaps caps = xtermCaps();
    caps.colors = TTerminalCaps::Colors::eight;
    Primed p(10, 2, caps);
    p.at(0, 0) = {U'x', 0x0f};
    EXPECT_EQ(p.render(), "\x1b[1mx\b");
    p.at(0, 0) = {U'x', 0x07};
    EXPECT_EQ(p.render(), "\x1b[22mx\b");
}

TEST_F(Utf8Locale, MonochromeUsesTheMonochromeLooks) {
    TTerminalCaps caps = xtermCaps();
    caps.colors = TTerminalCaps::Colors::mono;
    Primed p(10, 2, caps);
    p.at(0, 0) = {U'x', 0x70}; // reverse
    EXPECT_EQ(p.render(), "\x1b[7mx\b");
    p.at(0, 0) = {U'x', 0x74}; // reverse and bold
    EXPECT_EQ(p.render(), "\x1b[1mx\b");
    p.at(0, 0) = {U'x', 0x70}; // no SGR 22 on a plain VT100: a reset
    EXPECT_EQ(p.render(), "\x1b[0;7mx\b");
}

TEST_F(Utf8Locale, TerminalsWithoutEcma48UseTheirOwnStrings) {
    TTerminalCaps caps;
    caps.ansi = false;
    caps.colors = TTerminalCaps::Colors::sixteen; // not possible: mono
    caps.moveTo = [](int row, int col) {
        return "\x1b=" + std::string(1, char(' ' + row)) + char(' ' + col);
    };
    caps.reset = "<r>";
    caps.reverse = "<v>";
    caps.cursorNormal = caps.cursorHidden = "";
    Primed p(10, 2, caps);
    p.at(3, 1) = {U'x', 0x70};
    EXPECT_EQ(p.render({0, 0}), "\x1b=!#<r><v>x\x1b=  ");
}

// --- Round trips through the terminal --------------------------------------

struct Config {
    const char* name;
    TTerminalCaps caps;
    bool bottomRightSkipped = false;
};

std::vector<Config> configs() {
    std::vector<Config> list;
    TTerminalCaps xterm = xtermCaps();
    xterm.rep = true;
    list.push_back({"xterm in tmux", xterm});
    xterm.repAny = true;
    list.push_back({"xterm", xterm});
    TTerminalCaps plain = xtermCaps();
    plain.autoMarginCtl = false; // the pending wrap protects the last cell
    plain.hpaVpa = false;
    plain.lineFeedDown = true;
    list.push_back({"vt220-like, line feeds", plain});
    TTerminalCaps eight = xtermCaps();
    eight.colors = TTerminalCaps::Colors::eight;
    list.push_back({"eight colours", eight});
    TTerminalCaps indexed = xtermCaps();
    indexed.colors = TTerminalCaps::Colors::indexed;
    indexed.rep = true;
    list.push_back({"256 colours", indexed});
    TTerminalCaps direct = xtermCaps();
    direct.colors = TTerminalCaps::Colors::direct;
    list.push_back({"24-bit colours", direct});
    TTerminalCaps mono = xtermCaps();
    mono.colors = TTerminalCaps::Colors::mono;
    mono.rep = true;
    list.push_back({"monochrome", mono});
    TTerminalCaps old = xtermCaps();
    old.autoMarginCtl = false;
    old.newlineGlitch = false; // nothing may be written there
    list.push_back({"wrapping at once", old, true});
    return list;
}

// Frames as views draw them: rectangles of text, some of it double width or
// unprintable, moved about a little from one frame to the next.
class FrameMaker {
public:
    FrameMaker(int w, int h, unsigned seed) : w(w), h(h), random(seed), frame(blankFrame(w, h)) {}

    const std::vector<TScreenCell>& next() {
        int edits = pick(0, 4);
        for (int i = 0; i < edits; ++i)
            edit();
        return frame;
    }
    TPoint cursor() { return {pick(-1, w), pick(0, h - 1)}; }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    // What the terminal is to show for the frame.
    std::vector<TScreenCell> shown() const {
        std::vector<TScreenCell> out = frame;
        for (int i = 0; i < w * h; ++i) {
            if (out[i].ch == U'\a')
                out[i].ch = U'?';
            if (out[i].ch == 0)
                out[i].attr = out[i - 1].attr;
        }
        return out;
    }

private:
    int w, h;
    std::mt19937 random;
    std::vector<TScreenCell> frame;

    void put(int x, int y, TScreenCell cell) {
        TScreenCell* row = &frame[static_cast<size_t>(y) * w];
        // Keep double-width characters whole, as the draw buffer does.
        if (row[x].ch == 0)
            row[x - 1].ch = U' ';
        if (x + 1 < w && row[x + 1].ch == 0)
            row[x + 1].ch = U' ';
        row[x] = cell;
    }

    void edit() {
        static const char32_t narrow[] = {U' ', U'a', U'b', U'Z', U'\u2500', U'\u00e9', U'\a'};
        int x0 = pick(0, w - 1), y0 = pick(0, h - 1);
        int x1 = pick(x0, w - 1), y1 = pick(y0, h - 1);
        uchar attr = static_cast<uchar>(pick(0, 255));
        bool oneChar = pick(0, 1) == 0;
        char32_t fill = narrow[pick(0, 6)];
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (pick(0, 5) == 0 && x + 1 <= x1) {
                    put(x, y, {U'\u4e2d', attr});
                    put(x + 1, y, {0, attr});
                    ++x;
                    continue;
                }
                put(x, y, {oneChar ? fill : narrow[pick(0, 6)], attr});
            }
        if (pick(0, 3) == 0) // a change of colour only
            for (int x = x0; x <= x1; ++x)
                frame[static_cast<size_t>(y0) * w + x].attr = static_cast<uchar>(attr ^ 0x10);
    }
};

TEST_F(Utf8Locale, TheTerminalEndsUpShowingEveryFrame) {
    for (const Config& config : configs()) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            int w = 3 + static_cast<int>(seed % 9), h = 1 + static_cast<int>(seed % 5);
            FrameMaker maker(w, h, seed);
            TScreenRenderer renderer(config.caps);
            Vt vt(w, h);
            vt.repeatsAny = config.caps.repAny;
            vt.wrapsAtOnce = !config.caps.newlineGlitch;
            vt.verticalMovesKeepWrap = !config.caps.repAny;
            for (int step = 0; step < 60; ++step) {
                if (maker.pick(0, 19) == 0) {
                    vt.scramble();
                    renderer.invalidate();
                }
                const std::vector<TScreenCell>& frame = maker.next();
                TPoint cursor = maker.cursor();
                bool visible = maker.pick(0, 2) != 0;
                std::string bytes = renderer.render(frame, w, h, cursor, visible, false);
                vt.feed(bytes);
                std::string where = std::string(config.name) + ", seed " + std::to_string(seed) +
                                    ", step " + std::to_string(step);
                ASSERT_EQ(vt.errors, "") << where;
                ASSERT_FALSE(vt.scrolled) << where;
                ASSERT_EQ(
                    difference(vt, maker.shown(), config.caps.colors, config.bottomRightSkipped),
                    "")
                    << where;
                bool inside = cursor.x >= 0 && cursor.x < w;
                ASSERT_EQ(vt.cursorVisible, visible && inside) << where;
                if (visible && inside) {
                    ASSERT_EQ(vt.x, cursor.x) << where;
                    ASSERT_EQ(vt.y, cursor.y) << where;
                }
                // Nothing changes, nothing is sent.
                ASSERT_EQ(renderer.render(frame, w, h, cursor, visible, false), "") << where;
            }
        }
    }
}

// Pages of text in a window, as the editor draws them: long runs of blanks,
// some changed and some not, a scroll bar in the last column but one.
TEST_F(Utf8Locale, TheTerminalEndsUpShowingEveryPageOfText) {
    static const char* const words[] = {"alpha", "to", "of", "secret", "key", "ring", "a"};
    for (const Config& config : configs()) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            std::mt19937 random(seed);
            auto pick = [&](int lo, int hi) {
                return std::uniform_int_distribution<int>(lo, hi)(random);
            };
            int w = 12 + static_cast<int>(seed * 7 % 70), h = 4 + static_cast<int>(seed % 22);
            std::vector<std::string> text(200);
            for (std::string& line : text)
                for (int n = pick(0, 12); n > 0; --n)
                    line += std::string(line.empty() ? "" : " ") + words[pick(0, 6)];
            TScreenRenderer renderer(config.caps);
            Vt vt(w, h);
            vt.repeatsAny = config.caps.repAny;
            vt.wrapsAtOnce = !config.caps.newlineGlitch;
            vt.verticalMovesKeepWrap = !config.caps.repAny;
            std::vector<TScreenCell> frame = blankFrame(w, h, 0x07);
            int top = 0;
            for (int step = 0; step < 30; ++step) {
                int move = pick(0, 3) == 0 ? pick(-2, 2) : (pick(0, 1) ? h : -h);
                top = std::max(0, std::min(200 - h, top + move));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const std::string& line = text[static_cast<size_t>(top + y)];
                        TScreenCell cell{U' ', 0x1e};
                        if (x == w - 2)
                            cell = {y == top * h / 200 ? U'\u25a0' : U'\u2592', 0x31};
                        else if (x == 0 || x == w - 1)
                            cell = {U'\u2551', 0x1f};
                        else if (static_cast<size_t>(x - 1) < line.size())
                            cell.ch = static_cast<char32_t>(line[static_cast<size_t>(x - 1)]);
                        frame[static_cast<size_t>(y) * w + x] = cell;
                    }
                TPoint cursor{pick(1, w - 3), pick(0, h - 1)};
                vt.feed(renderer.render(frame, w, h, cursor, true, false));
                std::string where = std::string(config.name) + ", seed " + std::to_string(seed) +
                                    ", step " + std::to_string(step);
                ASSERT_EQ(vt.errors, "") << where;
                ASSERT_FALSE(vt.scrolled) << where;
                ASSERT_EQ(difference(vt, frame, config.caps.colors, config.bottomRightSkipped), "")
                    << where;
                ASSERT_EQ(vt.x, cursor.x) << where;
                ASSERT_EQ(vt.y, cursor.y) << where;
            }
        }
    }
}

// The search leaves out what cannot come out shorter: the other order where
// a floor of its bytes shows that it cannot beat reading order (and as soon
// as it cannot), ways of a row that cannot be cheaper than one found. On
// frames of boxes, pages of text and windows over them, with the cursor
// anywhere, what is sent is what the search sends without shortcuts.
TEST_F(Utf8Locale, TheSearchsShortcutsChangeNoByte) {
    static const char* const words[] = {"alpha", "to", "of", "secret", "key", "ring", "a"};
    int frames = 0;
    for (const Config& config : configs()) {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            int w = 6 + static_cast<int>(seed * 7 % 40), h = 2 + static_cast<int>(seed % 9);
            FrameMaker boxes(w, h, seed);
            std::mt19937 random(seed);
            auto pick = [&](int lo, int hi) {
                return std::uniform_int_distribution<int>(lo, hi)(random);
            };
            TScreenRenderer quick(config.caps), thorough(config.caps);
            thorough.searchInFull();
            std::vector<TScreenCell> page = blankFrame(w, h, 0x1e);
            for (int step = 0; step < 40; ++step) {
                std::vector<TScreenCell> frame = boxes.next();
                if (pick(0, 2) == 0) { // lines of text in a window on top
                    for (int y = 0; y < h; ++y) {
                        std::string line;
                        for (int n = pick(0, 6); n > 0; --n)
                            line += std::string(line.empty() ? "" : " ") + words[pick(0, 6)];
                        for (int x = 1; x + 1 < w; ++x)
                            page[static_cast<size_t>(y) * w + x] = {
                                static_cast<size_t>(x - 1) < line.size()
                                    ? static_cast<char32_t>(line[static_cast<size_t>(x - 1)])
                                    : U' ',
                                static_cast<uchar>(pick(0, 5) == 0 ? 0x1f : 0x1e)};
                        page[static_cast<size_t>(y) * w] = {U'\u2551', 0x1f};
                        page[static_cast<size_t>(y) * w + w - 1] = {U'\u2592', 0x31};
                    }
                    int top = pick(0, h - 1);
                    std::copy(page.begin() + static_cast<long>(top) * w, page.end(),
                              frame.begin() + static_cast<long>(top) * w);
                }
                if (pick(0, 2) == 0) { // runs of one character, some of them changed
                    int y = pick(0, h - 1);
                    for (int x = 0; x < w;) {
                        int run = pick(1, 14);
                        TScreenCell cell{pick(0, 2) ? U' ' : U'a', 0x07};
                        for (; run > 0 && x < w; --run, ++x)
                            frame[static_cast<size_t>(y) * w + x] =
                                pick(0, 3) ? cell : TScreenCell{cell.ch, 0x70};
                    }
                }
                if (pick(0, 19) == 0) {
                    quick.invalidate();
                    thorough.invalidate();
                }
                TPoint cursor = {pick(-1, w), pick(0, h - 1)};
                bool visible = pick(0, 3) != 0;
                std::string where = std::string(config.name) + ", seed " + std::to_string(seed) +
                                    ", step " + std::to_string(step);
                ASSERT_EQ(quick.render(frame, w, h, cursor, visible, false),
                          thorough.render(frame, w, h, cursor, visible, false))
                    << where;
                ++frames;
            }
        }
    }
    EXPECT_GT(frames, 0);
}

} // namespace
