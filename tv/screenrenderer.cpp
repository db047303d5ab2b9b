#include "tv/screenrenderer.h"
#include "tv/drawbuf.h"
#include "tv/ecma48.h"
#include "tv/rowwriter.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <wchar.h>

// Without colours: reverse video on light backgrounds (menus, dialogs,
// clusters), underline on green (selections, buttons), bold for coloured or
// bright text (hot letters, the default button), dim for dark grey. White on
// green (the focused button, selected text in an input line) is reversed as
// well, so that it differs from the default button and from the text.
TMonoLook monochromeLook(uchar attr) {
    int fg = attr & 0x0f, bg = (attr >> 4) & 0x07;
    TMonoLook look;
    look.reverse = bg == 7 || bg == 3 || (bg == 2 && fg == 0x0f);
    look.underline = bg == 2;
    look.dim = fg == 8;
    look.bold = fg != 0 && fg != 7 && fg != 8;
    return look;
}

namespace {

using ecma48::csi;
using ecma48::csiBytes;
using ecma48::digits;

// The farthest the renderer looks back to send unchanged cells again in
// place of a cursor move; a move never costs more than this many bytes.
const int maxRefill = 8;

const int unused = -2; // a rendition field this colour mode never sets

// Columns the terminal gives the character: 1 or 2, 0 for one it cannot
// show on its own (combining marks), -1 for controls and non-characters.
int columnsOf(char32_t c) {
    if (c >= 0x20 && c < 0x7f)
        return 1;
    if (c >= 0x110000 || (c >= 0xd800 && c <= 0xdfff))
        return -1;
    return ::wcwidth(static_cast<wchar_t>(c));
}

// Cells compared as one word, without their padding (a cell is compared
// with the one before it for every cell of every frame).
static_assert(sizeof(TScreenCell) == sizeof(std::uint64_t), "a cell is one word");

std::uint64_t cellWordMask() {
    unsigned char bytes[sizeof(TScreenCell)] = {};
    std::memset(bytes + offsetof(TScreenCell, ch), 0xff, sizeof(char32_t));
    bytes[offsetof(TScreenCell, attr)] = 0xff;
    std::uint64_t mask;
    std::memcpy(&mask, bytes, sizeof mask);
    return mask;
}

const std::uint64_t cellMask = cellWordMask();

bool sameCell(const TScreenCell& a, const TScreenCell& b) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, &a, sizeof wa);
    std::memcpy(&wb, &b, sizeof wb);
    return ((wa ^ wb) & cellMask) == 0;
}

const std::string& shorter(const std::string& a, const std::string& b) {
    return b.size() < a.size() ? b : a;
}

} // namespace

TScreenRenderer::TScreenRenderer(TTerminalCaps c) : caps(std::move(c)) {
    if (!caps.ansi) {
        caps.rep = caps.repAny = false;
        caps.autoMarginCtl = false;
        caps.lineFeedDown = false;
        caps.colors = TTerminalCaps::Colors::mono;
    }
    for (int attr = 0; attr < 256; ++attr) {
        Rendition r = renditionOf(static_cast<uchar>(attr));
        size_t look = 0;
        while (look < looks.size() && !(looks[look] == r))
            ++look;
        if (look == looks.size())
            looks.push_back(r);
        lookOf[attr] = static_cast<int>(look);
    }
}

void TScreenRenderer::invalidate() {
    valid = false;
    state = State{};
    cursorShape = -1;
}

std::string TScreenRenderer::repaint() {
    std::vector<TScreenCell> frame = shown;
    invalidate();
    return render(frame, width, height, lastCursor, lastVisible, lastBlock);
}

// Copies the frame into `shown`, made to say exactly what the terminal will
// show: characters it cannot show become '?' or blanks, a double-width
// character is followed by its right half (or becomes a blank), a right half
// follows one, and takes its attribute. Printable ASCII, as most cells are,
// needs nothing. Rows with a double-width character are noted in rowWide.
// Unless all is to be sent, each cell is compared with the one before on the
// way (see markChanged).
void TScreenRenderer::normalize(const std::vector<TScreenCell>& cells, bool all) {
    shown.resize(cells.size());
    changed.assign(shown.size(), all ? 1 : 0);
    rowWide.assign(static_cast<size_t>(height), 0);
    rowFirst.assign(static_cast<size_t>(height), all ? 0 : -1);
    std::vector<int>& others = notAscii;
    others.resize(static_cast<size_t>(width));
    // Runs of one character are common (the desktop, frames): its width is
    // looked up once a run.
    char32_t known = U' ';
    int knownColumns = 1;
    for (int y = 0; y < height; ++y) {
        size_t start = static_cast<size_t>(y) * width;
        const TScreenCell* from = &cells[start];
        TScreenCell* row = &shown[start];
        const TScreenCell* was = all ? nullptr : &before[start];
        unsigned char* mark = &changed[start];
        int count = 0;
        unsigned char differs = 0;
        for (int x = 0; x < width; ++x) {
            row[x] = from[x];
            bool plain = from[x].ch - 0x20 < 0x5f;
            if (!plain)
                others[static_cast<size_t>(count++)] = x;
            if (was) { // the others compared once made showable, below
                mark[x] = !sameCell(from[x], was[x]);
                differs |= mark[x] & plain;
            }
        }
        // The others, left to right; a cell follows a double-width
        // character only right after it.
        bool afterWide = false, wide = false;
        int last = -2;
        for (int i = 0; i < count; ++i) {
            int x = others[static_cast<size_t>(i)];
            afterWide = afterWide && last == x - 1;
            last = x;
            TScreenCell& cell = row[x];
            if (cell.ch == 0) {
                if (afterWide)
                    cell.attr = row[x - 1].attr;
                else
                    cell.ch = U' ';
                afterWide = false;
            } else {
                if (cell.ch != known) {
                    known = cell.ch;
                    knownColumns = columnsOf(known);
                }
                int columns = knownColumns;
                if (columns < 0)
                    cell.ch = U'?';
                else if (columns == 0)
                    cell.ch = U' ';
                else if (columns == 2 && !(x + 1 < width && from[x + 1].ch == 0))
                    cell.ch = U' ';
                afterWide = columns == 2 && cell.ch != U' ';
                wide = wide || afterWide;
            }
            if (was) {
                mark[x] = !sameCell(cell, was[x]);
                differs |= mark[x];
            }
        }
        rowWide[static_cast<size_t>(y)] = wide;
        if (differs)
            rowFirst[static_cast<size_t>(y)] = 0; // found by markChanged
    }
}

TScreenRenderer::Rendition TScreenRenderer::renditionOf(uchar attr) const {
    int fg = attr & 0x0f, bg = (attr >> 4) & 0x07;
    Rendition r;
    switch (caps.colors) {
    case TTerminalCaps::Colors::sixteen:
    case TTerminalCaps::Colors::indexed:
    case TTerminalCaps::Colors::direct:
        r = {fg, bg, 0, 0, 0, 0};
        break;
    case TTerminalCaps::Colors::eight:
        // Bright foregrounds are bold ones on eight-colour terminals.
        r = {fg & 7, bg, (fg & 8) ? 1 : 0, 0, 0, 0};
        break;
    case TTerminalCaps::Colors::mono: {
        TMonoLook look = monochromeLook(attr);
        r = {unused, unused, look.bold, look.dim, look.underline, look.reverse};
        break;
    }
    }
    return r;
}

namespace {

std::string sgr(const std::vector<int>& params) {
    std::string s = "\x1b[";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0)
            s += ';';
        s += std::to_string(params[i]);
    }
    return s + 'm';
}

} // namespace

// Sends the shorter of the changes alone and a reset followed by the whole
// rendition. Attributes are only turned off one by one on colour terminals:
// plain VT100s know no SGR 22, 24 or 27.
void TScreenRenderer::setRendition(std::string& out, State& s, const Rendition& want) const {
    Rendition& cur = s.rendition;
    if (cur == want)
        return;
    if (!caps.ansi) {
        out += caps.reset;
        for (auto [on, text] : {std::pair{want.bold, &caps.bold},
                                {want.dim, &caps.dim},
                                {want.underline, &caps.underline},
                                {want.reverse, &caps.reverse}})
            if (on == 1)
                out += *text;
        cur = want;
        return;
    }
    std::vector<int> full = {0};
    for (auto [on, code] :
         {std::pair{want.bold, 1}, {want.dim, 2}, {want.underline, 4}, {want.reverse, 7}})
        if (on == 1)
            full.push_back(code);
    appendColorParams(full, caps.colors, want.fg, want.bg);
    std::string best = full.size() == 1 ? std::string("\x1b[m") : sgr(full);

    bool known = cur.bold >= 0 && cur.dim >= 0 && cur.underline >= 0 && cur.reverse >= 0;
    bool offCodes = caps.colors != TTerminalCaps::Colors::mono;
    bool turnsOff = (cur.bold == 1 && want.bold == 0) || (cur.dim == 1 && want.dim == 0) ||
                    (cur.underline == 1 && want.underline == 0) ||
                    (cur.reverse == 1 && want.reverse == 0);
    if (known && (offCodes || !turnsOff)) {
        std::vector<int> step;
        bool intensityOff = (cur.bold == 1 && want.bold == 0) || (cur.dim == 1 && want.dim == 0);
        if (intensityOff)
            step.push_back(22); // bold and dim off together
        if (want.bold == 1 && (intensityOff || cur.bold != 1))
            step.push_back(1);
        if (want.dim == 1 && (intensityOff || cur.dim != 1))
            step.push_back(2);
        if (want.underline != cur.underline)
            step.push_back(want.underline == 1 ? 4 : 24);
        if (want.reverse != cur.reverse)
            step.push_back(want.reverse == 1 ? 7 : 27);
        appendColorParams(step, caps.colors, want.fg != cur.fg ? want.fg : -1,
                          want.bg != cur.bg ? want.bg : -1);
        best = shorter(best, sgr(step));
    }
    out += best;
    cur = want;
}

// The bytes setRendition sends to go from look `from` (-1: not known) to
// look `to`, when not known yet (see lookCost).
int TScreenRenderer::newLookCost(int from, int to) const {
    size_t count = looks.size();
    if (sgrBytes.empty())
        sgrBytes.assign((count + 1) * count, 0);
    size_t index = (from < 0 ? count : static_cast<size_t>(from)) * count + static_cast<size_t>(to);
    State probe;
    if (from >= 0)
        probe.rendition = looks[static_cast<size_t>(from)];
    std::string bytes;
    setRendition(bytes, probe, looks[static_cast<size_t>(to)]);
    // Kept when short, as they all are but for odd terminfo strings.
    sgrBytes[index] = static_cast<unsigned char>(std::min<size_t>(bytes.size() + 1, 255));
    return static_cast<int>(bytes.size());
}

namespace {

// The ways to move the cursor along a row, and up or down a column.
enum class Across { stay, forward, backspaces, back, fromStart, toColumn };
enum class Vertical { level, down, lineFeeds, up, toRow };

template <class Way> struct Move {
    Way way;
    int bytes;
};

// The shortest way from column fromX to column x.
Move<Across> acrossMove(int fromX, int x, bool hpaVpa) {
    Move<Across> move{Across::stay, 0};
    int dx = x - fromX;
    if (dx > 0) {
        move = {Across::forward, csiBytes(dx)};
    } else if (dx < 0) {
        move = -dx <= 3 ? Move<Across>{Across::backspaces, -dx}
                        : Move<Across>{Across::back, csiBytes(-dx)};
        int viaStart = x == 0 ? 1 : 1 + csiBytes(x);
        if (viaStart < move.bytes)
            move = {Across::fromStart, viaStart};
    }
    if (dx != 0 && hpaVpa && csiBytes(x + 1) < move.bytes)
        move = {Across::toColumn, csiBytes(x + 1)};
    return move;
}

// The shortest way from row fromY to row y.
Move<Vertical> verticalMove(int fromY, int y, const TTerminalCaps& caps) {
    Move<Vertical> move{Vertical::level, 0};
    int dy = y - fromY;
    if (dy > 0) {
        move = {Vertical::down, csiBytes(dy)};
        if (caps.lineFeedDown && dy <= 3 && dy < move.bytes)
            move = {Vertical::lineFeeds, dy};
    } else if (dy < 0) {
        move = {Vertical::up, csiBytes(-dy)};
    }
    if (dy != 0 && caps.hpaVpa && csiBytes(y + 1) < move.bytes)
        move = {Vertical::toRow, csiBytes(y + 1)};
    return move;
}

void appendAcross(std::string& out, Across way, int fromX, int x) {
    int dx = x - fromX;
    switch (way) {
    case Across::stay:
        break;
    case Across::forward:
        out += csi(dx, 'C');
        break;
    case Across::backspaces:
        out.append(static_cast<size_t>(-dx), '\b');
        break;
    case Across::back:
        out += csi(-dx, 'D');
        break;
    case Across::fromStart:
        out += '\r';
        if (x > 0)
            out += csi(x, 'C');
        break;
    case Across::toColumn:
        out += csi(x + 1, 'G');
        break;
    }
}

void appendVertical(std::string& out, Vertical way, int fromY, int y) {
    int dy = y - fromY;
    switch (way) {
    case Vertical::level:
        break;
    case Vertical::down:
        out += csi(dy, 'B');
        break;
    case Vertical::lineFeeds:
        out.append(static_cast<size_t>(dy), '\n');
        break;
    case Vertical::up:
        out += csi(-dy, 'A');
        break;
    case Vertical::toRow:
        out += csi(y + 1, 'd');
        break;
    }
}

} // namespace

// The shortest relative move from (fromX, fromY) to (x, y): down or up,
// then across. Its length; the move itself is appended to out when given.
int TScreenRenderer::relativeMove(int fromX, int fromY, int x, int y, std::string* out) const {
    Move<Across> across = acrossMove(fromX, x, caps.hpaVpa);
    Move<Vertical> vertical = verticalMove(fromY, y, caps);
    if (out) {
        appendVertical(*out, vertical.way, fromY, y);
        appendAcross(*out, across.way, fromX, x);
    }
    return across.bytes + vertical.bytes;
}

// What cursorMove takes from (fromX, y) to (x, y), x > fromX: worked out
// here without it, as the row search asks for it at every unchanged cell.
int TScreenRenderer::forwardMove(int fromX, int x, int y) const {
    if (!caps.ansi) {
        State here;
        here.x = fromX;
        here.y = y;
        return cursorMove(here, x, y, false, nullptr);
    }
    int relative = csiBytes(x - fromX);
    if (caps.hpaVpa)
        relative = std::min(relative, csiBytes(x + 1));
    int absolute = 4 + digits(y + 1) + digits(x + 1);
    return std::min(relative, absolute);
}

// The shortest sequence that takes the cursor from where it is to (x, y),
// without writing anything: its length, and appended to out when given.
// With `printing`, a character is written right after, so that after the
// last column of a row the terminal's own wrap may take the cursor to the
// next one. Just after the last column a terminal with the newline glitch
// (all of today's) still has its cursor on that column, so that a carriage
// return is safe; one without has moved on.
int TScreenRenderer::cursorMove(const State& s, int x, int y, bool printing,
                                std::string* out) const {
    if (s.x == x && s.y == y)
        return 0;
    if (!caps.ansi) {
        std::string move = caps.moveTo ? caps.moveTo(y, x) : std::string();
        if (out)
            *out += move;
        return static_cast<int>(move.size());
    }
    int absolute = x == 0 ? csiBytes(y + 1) : 4 + digits(y + 1) + digits(x + 1);
    if (s.x >= 0 && s.y >= 0) {
        int relative = relativeMove(s.x, s.y, x, y, nullptr);
        if (relative < absolute) {
            if (out)
                relativeMove(s.x, s.y, x, y, out);
            return relative;
        }
    } else if (s.wrapRow >= 0) {
        if (printing && x == 0 && y == s.wrapRow + 1)
            return 0;
        if (caps.newlineGlitch) {
            // A carriage return leaves the wrap for the row's start; a move
            // forward leaves it for the last column, where the cursor is,
            // which every terminal takes as ending the wrap (tmux too, which
            // keeps it over moves up and down).
            int fromStart = 1 + relativeMove(0, s.wrapRow, x, y, nullptr);
            int fromEnd = 3 + relativeMove(width - 1, s.wrapRow, x, y, nullptr);
            if (std::min(fromStart, fromEnd) < absolute) {
                if (out && fromStart <= fromEnd) {
                    *out += '\r';
                    relativeMove(0, s.wrapRow, x, y, out);
                } else if (out) {
                    *out += "\x1b[C";
                    relativeMove(width - 1, s.wrapRow, x, y, out);
                }
                return std::min(fromStart, fromEnd);
            }
        }
    }
    if (out) {
        if (x == 0)
            *out += csi(y + 1, 'H');
        else
            *out += "\x1b[" + std::to_string(y + 1) + ';' + std::to_string(x + 1) + 'H';
    }
    return absolute;
}

// Moves to (x, y) the cheapest way, which may be to send the cells on the
// way again when none of them still waits for its new content.
void TScreenRenderer::moveTo(std::string& out, State& s, int x, int y, bool printing) const {
    if (s.x == x && s.y == y)
        return;
    int move = cursorMove(s, x, y, printing, nullptr);
    if (s.y == y && s.x >= 0 && s.x < x && x - s.x <= maxRefill &&
        shown[static_cast<size_t>(y) * width + s.x].ch != 0) {
        size_t row = static_cast<size_t>(y) * width;
        bool ready = true;
        for (int i = s.x; i < x; ++i)
            ready = ready && !pending[row + i];
        std::string refill;
        State after = s;
        if (ready)
            writeSpan(refill, after, shown, y, s.x, x);
        if (ready && after.x == x && after.y == y && refill.size() <= static_cast<size_t>(move)) {
            out += refill;
            s = after;
            return;
        }
    }
    cursorMove(s, x, y, printing, &out);
    s.x = x;
    s.y = y;
    s.wrapRow = -1;
}

void TScreenRenderer::writeSegment(std::string& out, State& s, const Segment& segment) {
    moveTo(out, s, segment.from, segment.y, true);
    writeSpan(out, s, shown, segment.y, segment.from, segment.to);
    size_t row = static_cast<size_t>(segment.y) * width;
    std::fill(pending.begin() + static_cast<long>(row + segment.from),
              pending.begin() + static_cast<long>(row + segment.to), false);
}

// Marks the cells of whole characters that differ from the frame before
// (all of them for a full repaint; normalize has compared the cells) and
// the first of each row; returns how many there are.
int TScreenRenderer::markChanged(bool all) {
    rowLast.assign(static_cast<size_t>(height), all ? width - 1 : -1);
    if (all)
        return width * height;
    int count = 0;
    for (int y = 0; y < height; ++y) {
        if (rowFirst[static_cast<size_t>(y)] < 0)
            continue;
        size_t start = static_cast<size_t>(y) * width;
        const TScreenCell* now = &shown[start];
        unsigned char* mark = &changed[start];
        // A double-width character changes as a whole.
        if (rowWide[static_cast<size_t>(y)])
            for (int x = 0; x + 1 < width; ++x)
                if (now[x + 1].ch == 0) {
                    mark[x] = mark[x + 1] = mark[x] | mark[x + 1];
                    ++x;
                }
        int first = 0, last = width - 1;
        while (!mark[first])
            ++first;
        while (!mark[last])
            --last;
        rowFirst[static_cast<size_t>(y)] = first;
        rowLast[static_cast<size_t>(y)] = last;
        for (int x = first; x <= last; ++x)
            count += mark[x];
    }
    return count;
}

// Writes the changed cells in reading order, row by row, each row the
// cheapest way (see RowWriter); then the cursor goes where it is shown.
void TScreenRenderer::writeInOrder(std::string& out, State& s, TPoint cursor, bool cursorVisible) {
    for (int y = 0; y < height; ++y) {
        if (rowFirst[static_cast<size_t>(y)] < 0)
            continue;
        int nextY = y + 1;
        while (nextY < height && rowFirst[static_cast<size_t>(nextY)] < 0)
            ++nextY;
        Next next;
        if (nextY < height)
            next = {rowFirst[static_cast<size_t>(nextY)], nextY, true};
        else if (cursorVisible)
            next = {cursor.x, cursor.y, false};
        RowWriter(*this, out, s, y, next).write();
    }
}

// Writes next, out of the segments still to come, the one that costs least
// to get to (cursor move and attribute change): a shadow's column or the hot
// letters of a menu go in one pass each instead of switching colours on
// every row. Only the next few in reading order are candidates. Gives up,
// returning false, as soon as what is sent plus the least the segments still
// to come can take reaches `limit` bytes: it cannot come out shorter then.
bool TScreenRenderer::writeNearestFirst(std::string& out, State& s,
                                        const std::vector<Segment>& segments,
                                        const std::vector<int>& floors, size_t limit) {
    const size_t window = 64;
    std::vector<const Segment*> waiting;
    waiting.reserve(segments.size());
    for (const Segment& segment : segments)
        waiting.push_back(&segment);
    long long still = firstMoveAllowance();
    for (int floor : floors)
        still += floor;
    size_t first = 0; // waiting[0, first) are written (null)
    while (first < waiting.size()) {
        size_t best = first;
        int bestCost = -1;
        // The choice does not count on the cursor after the last column, so
        // that the order stays the one of old and the moves only get shorter.
        State from = s;
        from.wrapRow = -1;
        for (size_t i = first, seen = 0; i < waiting.size() && seen < window; ++i) {
            if (!waiting[i])
                continue;
            ++seen;
            const Segment& c = *waiting[i];
            int cost =
                lookCost(s.look, lookOf[shown[static_cast<size_t>(c.y) * width + c.from].attr]) +
                cursorMove(from, c.from, c.y, true, nullptr);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = i;
            }
        }
        writeSegment(out, s, *waiting[best]);
        waiting[best] = nullptr;
        still -= floors[best];
        if (static_cast<long long>(out.size()) + still >= static_cast<long long>(limit))
            return false;
        while (first < waiting.size() && !waiting[first])
            ++first;
    }
    return true;
}

// No fewer bytes than writeNearestFirst sends for the changed cells, as
// runs of whole characters of one rendition in reading order (segments):
// for each, its cells as writeSpan sends them and the least any move (or
// cells sent again) to its start can take, wherever the cursor comes from
// (see arrivalFloor); for each rendition among them but the one in effect,
// an attribute change (three bytes at least). Row by row, with the ends of
// the segments of the row and of those above, which is all a floor of a move
// looks at. As it is asked on every frame, it stops once it reaches
// `limit` (nothing can come out below then), and hands out the segments and
// each one's floor only when asked.
int TScreenRenderer::nearestFirstFloor(int limit, int& count, std::vector<Segment>* segments,
                                       std::vector<int>* floors) const {
    int bytes = firstMoveAllowance();
    count = 0;
    SegmentEnds& ends = segmentEnds;
    ends.at.assign(static_cast<size_t>(width + 1) * height, 0);
    ends.first.assign(static_cast<size_t>(height), width + 1);
    ends.last.assign(static_cast<size_t>(height), -1);
    std::vector<Segment>& inRow = rowSegments;
    std::vector<bool> seen(looks.size(), false);
    for (int y = 0; y < height && bytes < limit; ++y) {
        if (rowFirst[static_cast<size_t>(y)] < 0)
            continue;
        const TScreenCell* row = &shown[static_cast<size_t>(y) * width];
        const unsigned char* mark = &changed[static_cast<size_t>(y) * width];
        inRow.clear();
        int lastLook = -1;
        for (int x = rowFirst[static_cast<size_t>(y)]; x < width;) {
            if (!mark[x]) { // an unchanged right half is unmarked too
                ++x;
                continue;
            }
            int columns = x + 1 < width && row[x + 1].ch == 0 ? 2 : 1;
            int look = lookOf[row[x].attr];
            if (!inRow.empty() && inRow.back().to == x && lastLook == look)
                inRow.back().to = x + columns;
            else
                inRow.push_back({y, x, x + columns});
            lastLook = look;
            x += columns;
        }
        for (const Segment& segment : inRow) {
            ends.at[static_cast<size_t>(y) * (width + 1) + segment.to] = 1;
            ends.first[static_cast<size_t>(y)] =
                std::min(ends.first[static_cast<size_t>(y)], segment.to);
            ends.last[static_cast<size_t>(y)] =
                std::max(ends.last[static_cast<size_t>(y)], segment.to);
        }
        for (const Segment& segment : inRow) {
            int look = lookOf[row[segment.from].attr];
            if (!seen[static_cast<size_t>(look)] && look != state.look && caps.ansi)
                bytes += 3;
            seen[static_cast<size_t>(look)] = true;
            int own = arrivalFloor(segment, ends) + cellsFloor(segment);
            bytes += own;
            if (segments)
                segments->push_back(segment);
            if (floors)
                floors->push_back(own);
        }
        count += static_cast<int>(inRow.size());
    }
    return bytes;
}

// The bytes writeSpan sends for the segment's cells.
int TScreenRenderer::cellsFloor(const Segment& segment) const {
    const TScreenCell* row = &shown[static_cast<size_t>(segment.y) * width];
    int own = 0;
    int x = segment.from;
    while (x < segment.to) {
        const TScreenCell& cell = row[x];
        if (cell.ch == 0) {
            ++x;
            continue;
        }
        own += cellBytes(cell, x, segment.y);
        int columns = x + 1 < width && row[x + 1].ch == 0 ? 2 : 1;
        x += columns;
        if (!repeatable(cell) || x >= width)
            continue;
        int end = x;
        while (end < segment.to && end < width - 1 && row[end] == cell)
            ++end;
        int count = end - x;
        if (count > 0 && csiBytes(count) < utf8Bytes(cell.ch) * count) {
            own += csiBytes(count);
            x = end;
        }
    }
    return own;
}

// The least moveTo can send to reach the segment's start from any place
// writeNearestFirst may leave the cursor: the end of another segment, or
// where it is now (a move, or the cells on the way from there on the same
// row). From the end of the changed cell just left of it:
// nothing. From the end of the segment before a gap of g unchanged cells:
// those cells again (g bytes, or four with a repeat) or a move forward.
// From further left on the row: three bytes, or the cells between; from the
// right: a backspace for each column back (the cursor is at least one past
// the segment's end), three bytes otherwise. From a row above: a line feed
// for each row (without them, three bytes) and the way across, which is
// nothing from the same column, backspaces from up to three to the right
// and three bytes from anywhere else.
int TScreenRenderer::arrivalFloor(const Segment& segment, const SegmentEnds& ends) const {
    const int x = segment.from, y = segment.y;
    const unsigned char* mark = &changed[static_cast<size_t>(y) * width];
    if (x > 0 && mark[x - 1])
        return 0;
    if (!caps.ansi) // a move of the terminal's own: a byte, but for the one to the first
        return x > 0 ? 1 : 0;
    auto endsAt = [&](int row, int column) {
        return ends.at[static_cast<size_t>(row) * (width + 1) + column] != 0;
    };
    if (x == 0) {
        // The wrap of the row above, or a carriage return; from where the
        // cursor is, nothing only when it is there or after that wrap.
        if (y > 0 && caps.autoMargin && endsAt(y - 1, width))
            return 0;
        bool there = (state.x == 0 && state.y == y) || state.wrapRow == y - 1;
        return there ? std::min(1, cursorMove(state, x, y, true, nullptr)) : 1;
    }
    int gap = 1;
    while (gap < x && !mark[x - gap - 1])
        ++gap;
    int bound = 3;
    if (endsAt(y, x - gap)) {
        int left = forwardMove(x - gap, x, y);
        if (gap <= maxRefill)
            left = std::min(left, std::min(gap, 4));
        bound = std::min(bound, left);
    }
    if (ends.first[static_cast<size_t>(y)] < x - gap)
        bound = std::min(bound, gap + 1);
    if (state.y == y && state.x >= 0 && state.x < x && x - state.x <= maxRefill)
        bound = std::min(bound, std::min(x - state.x, 4)); // the cells from where it is
    if (ends.last[static_cast<size_t>(y)] > segment.to)
        bound = std::min(bound, segment.to - segment.from + 1);
    if (caps.lineFeedDown)
        for (int up = 1; up <= 2 && up <= y && up < bound; ++up) {
            int across = 3;
            for (int back = 0; back < 3 && x + back <= width; ++back)
                if (endsAt(y - up, x + back)) {
                    across = back;
                    break;
                }
            bound = std::min(bound, up + across);
        }
    // From where the cursor is: under three bytes only from the same row or
    // a line feed or two above.
    int rowsDown = y - state.y;
    if (state.y >= 0 && (rowsDown == 0 || (caps.lineFeedDown && rowsDown > 0 && rowsDown <= 2)))
        bound = std::min(bound, cursorMove(state, x, y, true, nullptr));
    return bound;
}

// Sends cells [from, to) of row y, the cursor being at (from, y); runs of one
// character go as a repeat where that is shorter.
void TScreenRenderer::writeSpan(std::string& out, State& s, const std::vector<TScreenCell>& frame,
                                int y, int from, int to) const {
    const TScreenCell* row = &frame[static_cast<size_t>(y) * width];
    int x = from;
    while (x < to) {
        const TScreenCell& cell = row[x];
        if (cell.ch == 0) { // a right half, sent with its left one
            ++x;
            continue;
        }
        writeCell(out, s, cell, x, y);
        bool wide = x + 1 < width && row[x + 1].ch == 0;
        x += wide ? 2 : 1;
        // As ncurses does, only ASCII unless the terminal is known to
        // repeat others: tmux repeats nothing after a multibyte character.
        if (!repeatable(cell) || s.x != x)
            continue;
        // The repeat stops before the last column, whose wrapping is special.
        int end = x;
        while (end < to && end < width - 1 && row[end] == cell)
            ++end;
        int count = end - x;
        if (count > 0 && csiBytes(count) < utf8Bytes(cell.ch) * count) {
            out += csi(count, 'b');
            x = end;
            s.x = x;
        }
    }
}

void TScreenRenderer::writeCell(std::string& out, State& s, const TScreenCell& cell, int x,
                                int y) const {
    setLook(out, s, lookOf[cell.attr]);
    if (cell.ch < 0x80 && x + 1 < width && (&cell)[1].ch != 0) { // most cells
        out += static_cast<char>(cell.ch);
        s.x = x + 1;
        s.y = y;
        s.wrapRow = -1;
        return;
    }
    bool wide = x + 1 < width && (&cell)[1].ch == 0;
    int advance = wide ? 2 : 1;
    bool lastCell = y == height - 1 && x + advance == width;
    if (lastCell && caps.autoMargin && !caps.autoMarginCtl && !caps.newlineGlitch) {
        // No safe way to write the bottom-right cell: leave it alone.
    } else if (lastCell && caps.autoMargin && caps.autoMarginCtl) {
        // Writing the bottom-right cell must not scroll the screen.
        out += "\x1b[?7l";
        utf8::append(out, cell.ch);
        out += "\x1b[?7h";
    } else if (cell.ch < 0x80) {
        out += static_cast<char>(cell.ch);
    } else {
        utf8::append(out, cell.ch);
    }
    s.x = x + advance;
    s.y = y;
    s.wrapRow = -1;
    if (s.x >= width) { // wrapping pending or done, depending on the terminal
        s.x = s.y = -1;
        if (caps.autoMargin && y < height - 1)
            s.wrapRow = y;
    }
}

void TScreenRenderer::placeCursor(std::string& out, State& s, TPoint cursor, bool visible) const {
    if (visible)
        moveTo(out, s, cursor.x, cursor.y, false);
}

std::string TScreenRenderer::render(const std::vector<TScreenCell>& cells, int w, int h,
                                    TPoint cursor, bool cursorVisible, bool blockCursor) {
    std::string out;
    if (w <= 0 || h <= 0 || cells.size() != static_cast<size_t>(w) * h)
        return out;
    if (w != width || h != height || shown.size() != cells.size()) {
        width = w;
        height = h;
        invalidate();
    }
    lastCursor = cursor;
    lastVisible = cursorVisible;
    lastBlock = blockCursor;
    bool repaintAll = !valid;
    if (repaintAll)
        state = State{};
    // Hidden before drawing, so that it does not run along.
    bool hide = !(cursorVisible && cursor.x >= 0 && cursor.y >= 0 && cursor.x < w && cursor.y < h);
    if (hide && cursorShape != 0) {
        out += caps.cursorHidden;
        cursorShape = 0;
    }
    // From here on `shown` is the new frame: refills send cells from it.
    before.swap(shown);
    normalize(cells, repaintAll);
    int changedCells = markChanged(repaintAll);
    bool visible = !hide;
    // In reading order nothing waits when the cursor is placed at the end.
    pending.assign(shown.size(), false);
    State inOrder = state;
    std::string bytes;
    writeInOrder(bytes, inOrder, cursor, visible);
    placeCursor(bytes, inOrder, cursor, visible);
    // The other order is tried where it may come out shorter: a full repaint
    // of a box on the desktop goes one colour at a time, as menus and dialogs
    // do, where colour changes are long (256 colours, 24 bits); a frame for
    // which it cannot (a page of text) is not tried, which would only cost
    // time.
    int limit = fullSearch ? std::numeric_limits<int>::max() : static_cast<int>(bytes.size());
    int count = 0;
    if (changedCells > 0 && nearestFirstFloor(limit, count) < limit && count > 2) {
        std::vector<Segment> segments;
        std::vector<int> floors;
        nearestFirstFloor(std::numeric_limits<int>::max(), count, &segments, &floors);
        for (const Segment& segment : segments)
            std::fill(pending.begin() + static_cast<long>(segment.y) * width + segment.from,
                      pending.begin() + static_cast<long>(segment.y) * width + segment.to, true);
        State nearest = state;
        std::string other;
        bool whole =
            writeNearestFirst(other, nearest, segments, floors, static_cast<size_t>(limit));
        if (whole)
            placeCursor(other, nearest, cursor, visible);
        if (whole && other.size() < bytes.size()) {
            bytes.swap(other);
            inOrder = nearest;
        }
    }
    out += bytes;
    state = inOrder;
    valid = true;
    int shape = visible ? (blockCursor && !caps.cursorBlock.empty() ? 2 : 1) : 0;
    if (shape != cursorShape) {
        out += shape == 2 ? caps.cursorBlock : shape == 1 ? caps.cursorNormal : caps.cursorHidden;
        cursorShape = shape;
    }
    return out;
}
