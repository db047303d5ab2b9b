#include "tv/rowwriter.h"
#include "tv/ecma48.h"

#include <algorithm>
#include <cassert>

namespace {

using ecma48::csi;
using ecma48::csiBytes;

// Costs in the search: bytes, and below them a preference between ways of
// the same length (cells before moves, cells before repeats), so that those
// are written as they always were.
const int byteShift = 20;
const long long preferLess = 1;

long long shifted(int bytes) {
    return static_cast<long long>(bytes) << byteShift;
}

} // namespace

TScreenRenderer::RowWriter::RowWriter(TScreenRenderer& renderer, std::string& out, State& s, int y,
                                      const Next& next)
    : r(renderer), out(out), s(s), y(y), w(renderer.width),
      row(&renderer.shown[static_cast<size_t>(y) * renderer.width]),
      mark(&renderer.changed[static_cast<size_t>(y) * renderer.width]), next(next),
      none(renderer.width + 1) {}

void TScreenRenderer::RowWriter::write() {
    findRuns();
    r.steps.resize((static_cast<size_t>(w) + 1) * slotsPerColumn);
    r.stepCount.assign(static_cast<size_t>(w) + 1, 0);
    send(search(enterRow()));
}

TScreenRenderer::Step& TScreenRenderer::RowWriter::stepAt(int x, int slot) const {
    return r.steps[static_cast<size_t>(x) * slotsPerColumn + slot];
}

// Per column, looking right: the next changed cell, the end of the run of
// cells like this one, and the next column where changed and unchanged
// cells take turns.
void TScreenRenderer::RowWriter::findRuns() {
    r.nextChanged.resize(static_cast<size_t>(w) + 1);
    r.runEnd.resize(static_cast<size_t>(w) + 1);
    r.nextFlip.resize(static_cast<size_t>(w) + 1);
    r.nextChanged[w] = none;
    r.runEnd[w] = w;
    r.nextFlip[w] = none;
    for (int x = w - 1; x >= 0; --x) {
        r.nextChanged[x] = mark[x] && row[x].ch != 0 ? x : r.nextChanged[x + 1];
        r.runEnd[x] = x + 1 < w && row[x + 1] == row[x] ? r.runEnd[x + 1] : x + 1;
        r.nextFlip[x] = x + 1 < w && mark[x + 1] != mark[x] ? x + 1 : r.nextFlip[x + 1];
    }
}

// Where the row may begin: at its first changed cell, at its start or
// below the cursor (sending the cells up to the first change again), or
// straight after the wrap of the row above. Returns the leftmost.
int TScreenRenderer::RowWriter::enterRow() {
    const int first = r.nextChanged[0];
    int lowest = first;
    relax(first, s.look, shifted(r.cursorMove(s, first, y, false, nullptr)) + preferLess, -1, 0,
          opEnter);
    if (first > 0) {
        relax(0, s.look, shifted(r.cursorMove(s, 0, y, false, nullptr)) + preferLess, -1, 0,
              opEnter);
        lowest = 0;
    }
    if (s.x > 0 && s.x < first && s.y >= 0 && row[s.x].ch != 0)
        relax(s.x, s.look, shifted(r.cursorMove(s, s.x, y, false, nullptr)) + preferLess, -1, 0,
              opEnter);
    if (s.wrapRow >= 0 && s.wrapRow == y - 1 && r.caps.ansi) {
        tryCell(0, s.look, 0, -1, 0);
        lowest = 0;
    }
    return lowest;
}

// Keeps a way to column x in the given rendition when it is the cheapest
// found so far for that rendition, or, with all slots taken, cheaper than
// the dearest kept.
void TScreenRenderer::RowWriter::relax(int x, int look, long long cost, int from, int fromSlot,
                                       Op op) {
    Step* base = &stepAt(x, 0);
    unsigned char& count = r.stepCount[static_cast<size_t>(x)];
    const Step step{cost, static_cast<short>(look), static_cast<short>(from),
                    static_cast<unsigned char>(fromSlot), op};
    int worst = 0;
    for (int i = 0; i < count; ++i) {
        if (base[i].look == look) {
            if (cost < base[i].cost)
                base[i] = step;
            return;
        }
        if (base[i].cost > base[worst].cost)
            worst = i;
    }
    if (count < slotsPerColumn)
        base[count++] = step;
    else if (cost < base[worst].cost)
        base[worst] = step;
}

// Writes cell x, alone or followed by repeats of it.
void TScreenRenderer::RowWriter::tryCell(int x, int look, long long cost, int from, int fromSlot) {
    const TScreenCell& cell = row[x];
    int columns = x + 1 < w && row[x + 1].ch == 0 ? 2 : 1;
    int after = r.lookOf[cell.attr];
    long long written = cost + shifted(r.lookCost(look, after) + r.cellBytes(cell, x, y));
    relax(x + columns, after, written, from, fromSlot, opWrite);
    // As ncurses does, only ASCII unless the terminal is known to
    // repeat others: tmux repeats nothing after a multibyte character.
    // The repeat stops before the last column, whose wrapping is special.
    if (columns != 1 || !r.repeatable(cell))
        return;
    int end = std::min(r.runEnd[x], w - 1);
    for (int e = r.nextFlip[x + 1 < w ? x + 1 : w]; e < end; e = r.nextFlip[e])
        if (e > x + 1)
            relax(e, after, written + shifted(csiBytes(e - x - 1)) + preferLess, from, fromSlot,
                  opRepeat);
    if (end > x + 1)
        relax(end, after, written + shifted(csiBytes(end - x - 1)) + preferLess, from, fromSlot,
              opRepeat);
}

// Goes over the columns left to right, each way to a column extended by
// its next cell or by a jump to the next change; the cheapest way that has
// sent every change wins.
TScreenRenderer::RowWriter::Best TScreenRenderer::RowWriter::search(int lowest) {
    Best best;
    for (int x = lowest; x <= w; ++x) {
        int count = r.stepCount[static_cast<size_t>(x)];
        if (count == 0)
            continue;
        int change = x < w ? r.nextChanged[x] : none;
        for (int i = 0; i < count; ++i)
            extend(x, i, change, best);
    }
    return best;
}

void TScreenRenderer::RowWriter::extend(int x, int slot, int change, Best& best) {
    const Step step = stepAt(x, slot);
    if (change == none) {
        long long score = step.cost + shifted(bytesToNext(x, step.look));
        if (best.x < 0 || score < best.score)
            best = {x, slot, score};
        return;
    }
    tryCell(x, step.look, step.cost, x, slot);
    if (!mark[x])
        relax(change, step.look, step.cost + shifted(r.forwardMove(x, change, y)) + preferLess, x,
              slot, opJump);
}

// Every change of the row is sent, the cursor at column x (the row's end:
// just after its wrap) in look: how far to what follows?
int TScreenRenderer::RowWriter::bytesToNext(int x, int look) const {
    State end;
    end.look = look;
    if (x < w) {
        end.x = x;
        end.y = y;
    } else if (r.caps.autoMargin && y < r.height - 1) {
        end.wrapRow = y;
    }
    if (next.x < 0)
        return 0;
    if (!next.cell)
        return r.cursorMove(end, next.x, next.y, false, nullptr);
    const TScreenCell& target = r.shown[static_cast<size_t>(next.y) * w + next.x];
    return r.cursorMove(end, next.x, next.y, true, nullptr) +
           r.lookCost(look, r.lookOf[target.attr]);
}

// Back from the end to the beginning, then sent in order.
void TScreenRenderer::RowWriter::send(const Best& best) {
    struct Taken {
        int x, slot;
    };
    std::vector<Taken> path;
    for (int x = best.x, slot = best.slot;;) {
        path.push_back({x, slot});
        const Step& step = stepAt(x, slot);
        if (step.from < 0)
            break;
        slot = step.fromSlot;
        x = step.from;
    }
#ifndef NDEBUG
    size_t before = out.size();
#endif
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        sendStep(it->x, stepAt(it->x, it->slot));
    assert(out.size() - before == static_cast<size_t>(stepAt(best.x, best.slot).cost >> byteShift));
}

// Sends the step that ends at column x.
void TScreenRenderer::RowWriter::sendStep(int x, const Step& step) {
    int at = step.from < 0 ? 0 : step.from;
    switch (step.op) {
    case opEnter:
    case opJump:
        r.cursorMove(s, x, y, false, &out);
        s.x = x;
        s.y = y;
        s.wrapRow = -1;
        break;
    case opWrite:
        r.writeCell(out, s, row[at], at, y);
        break;
    case opRepeat:
        r.writeCell(out, s, row[at], at, y);
        out += csi(x - at - 1, 'b');
        s.x = x;
        break;
    }
}
