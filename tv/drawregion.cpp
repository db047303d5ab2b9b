/*
 * Keeps the area being drawn and, per row, one span of written columns; begin opens an area,
 * trackCoverage empties the spans, coverRow widens them and covered compares them with the area's
 * edges.
 */
#include "tv/drawregion.h"
#include <algorithm>

bool TDrawRegion::drawing_ = false;
TRect TDrawRegion::area_;
bool TDrawRegion::tracking = false;
bool TDrawRegion::broken = false;
std::vector<int> TDrawRegion::rowFrom, TDrawRegion::rowTo;

void TDrawRegion::begin(const TRect& area) {
    drawing_ = true;
    area_ = area;
    tracking = false;
}

void TDrawRegion::end() {
    drawing_ = false;
    tracking = false;
}

void TDrawRegion::trackCoverage() {
    const size_t rows = size_t(std::max(area_.b.y - area_.a.y, 0));
    if (rowFrom.size() < rows) {
        rowFrom.resize(rows);
        rowTo.resize(rows);
    }
    std::fill_n(rowFrom.begin(), rows, area_.a.x);
    std::fill_n(rowTo.begin(), rows, area_.a.x);
    broken = false;
    tracking = true;
}

// Row y must lie in the area, since it indexes the spans directly. [0, 5) and then [5, 9) join to
// [0, 9); [7, 9) instead leaves a gap and sets broken, even if the gap is filled later.
void TDrawRegion::coverRow(int y, int from, int to) {
    int& f = rowFrom[size_t(y - area_.a.y)];
    int& t = rowTo[size_t(y - area_.a.y)];
    if (f == t) {
        f = from;
        t = to;
    } else if (from <= t && to >= f) {
        f = std::min(f, from);
        t = std::max(t, to);
    } else {
        broken = true;
    }
}

bool TDrawRegion::covered() {
    tracking = false;
    if (broken)
        return false;
    const size_t rows = size_t(std::max(area_.b.y - area_.a.y, 0));
    for (size_t i = 0; i < rows; ++i)
        if (rowFrom[i] > area_.a.x || rowTo[i] < area_.b.x)
            return false;
    return true;
}
