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
    size_t count = static_cast<size_t>(w) + 1;
    r.steps.resize(count * slotsPerColumn);
    r.stepCount.assign(count, 0);
    send(search());
}

// Goes over the columns left to right, each way to a column extended by
// its next cell (alone or repeated) or by a jump to the next change; the
// cheapest way that has sent every change wins. What it needs to know
// looking right from a column (the next changed cell, the end of a run of
// one character and where in it changed and unchanged cells take turns) is
// found as it gets there, once for the stretch it covers. All of it works
// on local copies, which the compiler may keep in registers.
TScreenRenderer::RowWriter::Best TScreenRenderer::RowWriter::search() {
    Step* const steps = r.steps.data();
    int* const stepCount = r.stepCount.data();
    const TScreenCell* const row = this->row;
    const unsigned char* const mark = this->mark;
    const int w = this->w, y = this->y, none = this->none;
    const bool shortcuts = !r.fullSearch;
    int reach = 0;        // no way goes further yet
    bool evicted = false; // a way was put out of its slot for another

    // Keeps a way to column x in the given rendition when it is the
    // cheapest found so far for that rendition, or, with all slots taken,
    // cheaper than the dearest kept.
    auto relax = [&](int x, int look, long long cost, int from, int fromSlot, Op op)
        __attribute__((always_inline)) {
        Step* base = &steps[static_cast<size_t>(x) * slotsPerColumn];
        int& count = stepCount[x];
        int worst = 0;
        for (int i = 0; i < count; ++i) {
            if (base[i].look == look) {
                if (cost < base[i].cost)
                    base[i] = {cost, look, from, fromSlot, op};
                return;
            }
            if (base[i].cost > base[worst].cost)
                worst = i;
        }
        if (count < slotsPerColumn) {
            base[count++] = {cost, look, from, fromSlot, op};
        } else if (cost < base[worst].cost) {
            base[worst] = {cost, look, from, fromSlot, op};
            evicted = true;
        }
        reach = std::max(reach, x);
    };

    // The first changed cell (the left half of a double-width one) at or
    // after x, none when there is none; asked for from left to right.
    int changedAt = -1;
    const int lastChanged = r.rowLast[static_cast<size_t>(y)];
    auto nextChanged = [&](int x) {
        if (x > lastChanged)
            return none;
        if (x > changedAt) {
            int c = x;
            while (c < w && !(mark[c] && row[c].ch != 0))
                ++c;
            changedAt = c < w ? c : none;
        }
        return changedAt;
    };

    // The end of the run of cells like the one at x, which starts there or
    // further left, and the columns in it where changed and unchanged
    // cells take turns (flips, from flipAt on); asked for from left to right.
    std::vector<int>& flips = r.runFlips;
    int runFrom = -1, runTo = -1;
    size_t flipAt = 0;
    // The last column of the run whose repeats were all tried, and the cost
    // of its cell written.
    int repeatedFrom = -1;
    long long repeatedCost = 0;
    auto runEnd = [&](int x) {
        if (x >= runFrom && x < runTo)
            return runTo;
        const TScreenCell cell = row[x];
        int end = x + 1;
        while (end < w && row[end] == cell)
            ++end;
        runFrom = x;
        runTo = end;
        repeatedFrom = -1;
        flips.clear();
        // After the last changed cell and the column after it, none.
        for (int f = x + 1, until = std::min(end, lastChanged + 2); f < until; ++f)
            if (mark[f] != mark[f - 1])
                flips.push_back(f);
        flipAt = 0;
        return end;
    };

    // Writes cell x, alone or followed by repeats of it.
    auto tryCell = [&](int x, int look, long long cost, int from, int fromSlot)
        __attribute__((always_inline)) {
        const TScreenCell& cell = row[x];
        const int columns = x + 1 < w && row[x + 1].ch == 0 ? 2 : 1;
        const int after = r.lookOf[cell.attr];
        const long long written = cost + shifted(r.lookCost(look, after) + r.cellBytes(cell, x, y));
        relax(x + columns, after, written, from, fromSlot, opWrite);
        // As ncurses does, only ASCII unless the terminal is known to
        // repeat others: tmux repeats nothing after a multibyte character.
        // The repeat stops before the last column, whose wrapping is
        // special; it ends where changed and unchanged cells take turns, or
        // with the run.
        if (columns != 1 || !r.repeatable(cell))
            return;
        const int end = std::min(runEnd(x), w - 1);
        if (end <= x + 1)
            return;
        // Every column the repeats from here reach, the repeats from d
        // columns further left in the run have reached, for at most the
        // digits of d + 1 more (a count n + d against n): where this cell
        // costs that much more written, none of them can be cheaper than
        // what is there, unless a way was put out of its slot since.
        const int back = x - repeatedFrom;
        if (shortcuts && repeatedFrom >= 0 && !evicted &&
            written - repeatedCost >= shifted(back == 0 ? 0 : ecma48::digits(back + 1)))
            return;
        repeatedFrom = x;
        repeatedCost = written;
        while (flipAt < flips.size() && flips[flipAt] <= x + 1)
            ++flipAt;
        for (size_t i = flipAt; i < flips.size() && flips[i] < end; ++i)
            relax(flips[i], after, written + shifted(csiBytes(flips[i] - x - 1)) + preferLess, from,
                  fromSlot, opRepeat);
        relax(end, after, written + shifted(csiBytes(end - x - 1)) + preferLess, from, fromSlot,
              opRepeat);
    };

    // Where the row may begin: at its first changed cell, at its start or
    // below the cursor (sending the cells up to the first change again), or
    // straight after the wrap of the row above.
    const int first = nextChanged(0);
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

    // A changed cell with one way to it, whose next column no way reaches
    // yet and that no repeat may follow (a narrow cell, unlike the next):
    // writing it is all the search does there, which a stretch of text
    // mostly is, and it goes on at the next column.
    const bool repeats = r.caps.rep;
    auto writesOn = [&](int x) {
        if (x >= w || stepCount[x + 1] != 0 || !mark[x])
            return false;
        const TScreenCell& cell = row[x];
        if (cell.ch == 0 || (x + 1 < w && row[x + 1].ch == 0))
            return false;
        return !(repeats && x + 2 < w && row[x + 1] == cell && r.repeatable(cell));
    };

    Best best;
    for (int x = lowest; x <= reach; ++x) {
        int count = stepCount[x];
        if (count == 0)
            continue;
        for (; shortcuts && count == 1 && writesOn(x); ++x) {
            const Step& step = steps[static_cast<size_t>(x) * slotsPerColumn];
            const TScreenCell& cell = row[x];
            const int after = r.lookOf[cell.attr];
            steps[static_cast<size_t>(x + 1) * slotsPerColumn] = {
                step.cost + shifted(r.lookCost(step.look, after) + r.cellBytes(cell, x, y)), after,
                x, 0, opWrite};
            stepCount[x + 1] = 1;
            reach = std::max(reach, x + 1);
        }
        const Step* here = &steps[static_cast<size_t>(x) * slotsPerColumn];
        const int change = nextChanged(x);
        if (change == none) {
            for (int i = 0; i < count; ++i) {
                long long score = here[i].cost + shifted(bytesToNext(x, here[i].look));
                if (best.x < 0 || score < best.score)
                    best = {x, i, score};
            }
            continue;
        }
        const bool unchanged = !mark[x];
        const long long jump = unchanged ? shifted(r.forwardMove(x, change, y)) + preferLess : 0;
        for (int i = 0; i < count; ++i) {
            const Step step = here[i];
            tryCell(x, step.look, step.cost, x, i);
            if (unchanged)
                relax(change, step.look, step.cost + jump, x, i, opJump);
        }
    }
    return best;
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
    const Step* steps = r.steps.data();
    std::vector<int>& route = r.route;
    route.clear();
    for (int x = best.x, slot = best.slot;;) {
        route.push_back(x * slotsPerColumn + slot);
        const Step& step = steps[static_cast<size_t>(x) * slotsPerColumn + slot];
        if (step.from < 0)
            break;
        slot = step.fromSlot;
        x = step.from;
    }
#ifndef NDEBUG
    size_t before = out.size();
#endif
    for (auto it = route.rbegin(); it != route.rend(); ++it) {
        const Step& step = steps[static_cast<size_t>(*it)];
        // Most steps write an ASCII character in the rendition in effect,
        // as writeCell does.
        const int at = step.from;
        if (step.op == opWrite && at >= 0 && at + 1 < w && row[at].ch < 0x80 &&
            row[at + 1].ch != 0 && r.lookOf[row[at].attr] == s.look) {
            out += static_cast<char>(row[at].ch);
            s.x = at + 1;
            s.y = y;
            s.wrapRow = -1;
            continue;
        }
        sendStep(*it / slotsPerColumn, step);
    }
    assert(out.size() - before ==
           static_cast<size_t>(
               steps[static_cast<size_t>(best.x) * slotsPerColumn + best.slot].cost >> byteShift));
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
