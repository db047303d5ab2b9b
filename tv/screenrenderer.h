#ifndef TV_SCREENRENDERER_H
#define TV_SCREENRENDERER_H

#include "tv/palette.h"
#include "tv/screen.h"
#include <functional>
#include <string>
#include <vector>

// How an attribute byte shows on a terminal without colours.
struct TMonoLook {
    bool reverse = false, underline = false, bold = false, dim = false;
    friend bool operator==(const TMonoLook& a, const TMonoLook& b) {
        return a.reverse == b.reverse && a.underline == b.underline && a.bold == b.bold &&
               a.dim == b.dim;
    }
};
TMonoLook monochromeLook(uchar attr);

// What the renderer may send to the terminal. The defaults describe an
// xterm; the terminal backend fills it from the terminfo entry.
struct TTerminalCaps {
    using Colors = TColorMode; // how colours are chosen and sent: tv/palette.h
    Colors colors = Colors::sixteen;
    // ECMA-48 sequences for the cursor (CUP, CUF, CUB, CUU, CUD, CHA, VPA)
    // and for attributes (SGR). Without, only moveTo and the mono strings
    // below are used.
    bool ansi = true;
    bool rep = false;           // CSI n b repeats the last ASCII character
    bool repAny = false;        // ... and any other (not so in tmux)
    bool autoMargin = true;     // writing the last column wraps
    bool newlineGlitch = true;  // ... but only when the next character comes
    bool autoMarginCtl = false; // CSI ? 7 l / h turn wrapping off and on
    bool lineFeedDown = false;  // LF moves straight down (no CR added)
    bool hpaVpa = true;         // CHA and VPA: to a column, to a row
    // The cursor: shown, hidden, shown as a block (empty: as shown).
    std::string cursorNormal = "\x1b[?25h", cursorHidden = "\x1b[?25l", cursorBlock;
    // For terminals that are not ECMA-48: the absolute move (0-based row,
    // column) and the attribute strings.
    std::function<std::string(int row, int col)> moveTo;
    std::string reset, bold, dim, underline, reverse;
};

// Turns frames of cells into the bytes that change the terminal from the
// last frame sent to the new one: only the cells that changed, the cheapest
// cursor moves, attributes only where they change. The terminal's state
// (cursor, attributes, cursor shape) carries over from one frame to the
// next; invalidate() forgets all of it, for when someone else wrote to the
// terminal.
class TScreenRenderer {
public:
    explicit TScreenRenderer(TTerminalCaps caps);

    // The bytes for a frame of width * height cells, row by row. The cursor
    // is shown at cursor when visible (and inside), as a block if asked.
    std::string render(const std::vector<TScreenCell>& cells, int width, int height, TPoint cursor,
                       bool cursorVisible, bool blockCursor);
    // The last frame again, in full (after invalidate()).
    std::string repaint();
    void invalidate();

    const TTerminalCaps& capabilities() const { return caps; }

    // For tests: the search takes no shortcut. The other order (see
    // render) is tried on every frame, to its end, where it is otherwise
    // left out as soon as a floor of its bytes shows that it cannot come out
    // shorter; the row search (tv/rowwriter.h) goes every way, where it
    // otherwise leaves out ways that cannot come out cheaper. The bytes sent
    // must not change.
    void searchInFull() { fullSearch = true; }

private:
    // The terminal's rendition; -1: not known.
    struct Rendition {
        int fg = -1, bg = -1;
        int bold = -1, dim = -1, underline = -1, reverse = -1;
        bool operator==(const Rendition& o) const {
            return fg == o.fg && bg == o.bg && bold == o.bold && dim == o.dim &&
                   underline == o.underline && reverse == o.reverse;
        }
    };
    struct State {
        int x = -1, y = -1; // the cursor; -1: not known
        // Not known either, but just after writing the last column of this
        // row: the next character goes to the start of the next row.
        int wrapRow = -1;
        // The rendition, as one of looks (-1: not known).
        int look = -1;
        Rendition rendition;
    };

    TTerminalCaps caps;
    std::vector<TScreenCell> shown;     // the last frame, as sent
    std::vector<TScreenCell> before;    // the one before, while a frame is sent
    std::vector<unsigned char> rowWide; // per row of shown: a double-width character in it
    std::vector<int> notAscii;          // the columns of a row that are not printable ASCII
    int width = 0, height = 0;
    bool valid = false; // the terminal shows `shown`
    bool fullSearch = false;
    State state;
    int cursorShape = -1; // 0 hidden, 1 normal, 2 block; -1 not known
    TPoint lastCursor{0, 0};
    bool lastVisible = false, lastBlock = false;

    // The distinct renditions of the 256 attributes ("looks"), and the bytes
    // it takes to go from one to another (from "not known" in the last row),
    // plus one, worked out when first asked for (0: not yet).
    std::vector<Rendition> looks;
    int lookOf[256] = {};
    mutable std::vector<unsigned char> sgrBytes;

    // Changed cells [from, to) of row y, all of one rendition.
    struct Segment {
        int y, from, to;
    };
    std::vector<bool> pending;          // changed cells not written yet
    std::vector<unsigned char> changed; // per cell of the frame being sent

    std::vector<int> rowFirst, rowLast; // per row: its first and last changed cell, -1: none

    // The reading-order search of a row: for each column, the cheapest ways
    // found to have the cursor there with all changed cells before it sent,
    // one per rendition. (No field is a char: the search's stores then
    // leave the compiler free to keep the rest in registers.)
    struct Step {
        long long cost; // bytes << 20, plus a little for moves and repeats
        int look;       // the rendition after it
        int from;       // the column before (-1: where the row began)
        int fromSlot;
        int op; // Op
    };
    enum Op { opEnter, opWrite, opRepeat, opJump };
    static const int slotsPerColumn = 8;
    std::vector<Step> steps;
    std::vector<int> stepCount;
    std::vector<int> runFlips; // where the run being repeated meets a flip
    std::vector<int> route;    // the way found, as step indexes, end first

    void normalize(const std::vector<TScreenCell>& cells, bool all);
    Rendition renditionOf(uchar attr) const;
    void setRendition(std::string& out, State& s, const Rendition& want) const;
    void setLook(std::string& out, State& s, int look) const {
        if (s.look == look)
            return;
        setRendition(out, s, looks[static_cast<size_t>(look)]);
        s.look = look;
    }
    // The bytes setRendition sends to go from look `from` (-1: not known) to
    // look `to`: from the table, once worked out.
    int lookCost(int from, int to) const {
        if (from == to)
            return 0;
        size_t count = looks.size();
        size_t index =
            (from < 0 ? count : static_cast<size_t>(from)) * count + static_cast<size_t>(to);
        unsigned char known = sgrBytes.empty() ? 0 : sgrBytes[index];
        return known != 0 && known != 255 ? known - 1 : newLookCost(from, to);
    }
    int newLookCost(int from, int to) const;
    int cursorMove(const State& s, int x, int y, bool printing, std::string* out) const;
    int relativeMove(int fromX, int fromY, int x, int y, std::string* out) const;
    int forwardMove(int fromX, int x, int y) const;
    void moveTo(std::string& out, State& s, int x, int y, bool printing) const;
    void writeSpan(std::string& out, State& s, const std::vector<TScreenCell>& frame, int y,
                   int from, int to) const;
    void writeCell(std::string& out, State& s, const TScreenCell& cell, int x, int y) const;
    // What writeCell sends for the cell, its rendition aside.
    int cellBytes(const TScreenCell& cell, int x, int y) const {
        int advance = x + 1 < width && (&cell)[1].ch == 0 ? 2 : 1;
        if (y == height - 1 && x + advance == width && caps.autoMargin) {
            if (caps.autoMarginCtl)
                return utf8Bytes(cell.ch) + 10;
            if (!caps.newlineGlitch)
                return 0;
        }
        return utf8Bytes(cell.ch);
    }
    static int utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
    bool repeatable(const TScreenCell& cell) const {
        return caps.rep && (cell.ch < 0x80 || caps.repAny);
    }
    int markChanged(bool all);
    void writeSegment(std::string& out, State& s, const Segment& segment);
    void writeInOrder(std::string& out, State& s, TPoint cursor, bool cursorVisible);
    // What follows a row: the next row's first changed cell, or the cursor.
    struct Next {
        int x = -1, y = -1; // -1: nothing
        bool cell = false;
    };
    // Writes the changed cells of a row (tv/rowwriter.h).
    class RowWriter;
    bool writeNearestFirst(std::string& out, State& s, const std::vector<Segment>& segments,
                           const std::vector<int>& floors, size_t limit);
    int nearestFirstFloor(int limit, int& count, std::vector<Segment>* segments = nullptr,
                          std::vector<int>* floors = nullptr) const;
    // The columns where segments end, per row (width + 1 a row), and each
    // row's first and last of them.
    struct SegmentEnds {
        std::vector<unsigned char> at;
        std::vector<int> first, last;
    };
    mutable SegmentEnds segmentEnds;
    mutable std::vector<Segment> rowSegments;
    int arrivalFloor(const Segment& segment, const SegmentEnds& ends) const;
    int cellsFloor(const Segment& segment) const;
    // Without ECMA-48 the floors count a byte for every move, of which the
    // first may not be needed.
    int firstMoveAllowance() const { return caps.ansi ? 0 : -1; }
    void placeCursor(std::string& out, State& s, TPoint cursor, bool visible) const;
};

#endif
