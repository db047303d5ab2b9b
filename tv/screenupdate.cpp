/*
 * Brings TScreen::buffer up to date with the view tree under root, redrawing no more than a change
 * calls for. Each run flattens the tree into a list in drawing order and compares it with the
 * previous run's list. A changed layout, or a root that asked, redraws everything; otherwise the
 * views that asked or changed state are redrawn, clipped to their visible rectangles, followed by
 * what lies in front of them. The old list's view pointers are compared but not followed, so views
 * may go away between runs.
 */
#include "tv/screenupdate.h"
#include "tv/drawregion.h"
#include "tv/group.h"
#include "tv/screen.h"
#include <algorithm>
#include <stdexcept>
#include <string>

TScreenUpdate::Counts TScreenUpdate::counts;
bool TScreenUpdate::checked = false;

namespace {
// What a change of these flags does to the screen is more than a redraw of
// the view: the cells it takes or shadows are others'.
const ushort layoutFlags = sfVisible | sfShadow;

TRect wholeScreen() {
    return TRect(0, 0, TScreen::screenWidth, TScreen::screenHeight);
}

// For example, 'A' with attribute 0x1F gives "U+0041 attr 1F". The largest code point takes six
// digits, 14 characters in all, which fits in hex.
std::string describe(const TScreenCell& c) {
    std::string s = "U+";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X attr %02X", unsigned(c.ch), unsigned(c.attr));
    return s + hex;
}
} // namespace

TScreenUpdate::TScreenUpdate(TGroup& aRoot) : root(aRoot) {}

void TScreenUpdate::run() {
    std::vector<Placed> now = std::move(spare);
    now.clear();
    place(&root, TPoint(0, 0), wholeScreen(), 0, now);
    const bool whole = !sameLayout(now) || root.drawAsked;
    // Equal layouts hold the same views at the same indexes, so states compare pairwise. Flags
    // outside layoutFlags need only their own view redrawn.
    if (!whole)
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i].state != layout[i].state)
                now[i].view->drawAsked = true;
    spare = std::move(layout);
    layout = std::move(now);
    screenSize = TPoint(TScreen::screenWidth, TScreen::screenHeight);
    drawn = true;
    if (whole) {
        drawWhole();
        ++counts.whole;
    } else {
        drawAsked();
        ++counts.partial;
    }
    // Requests from hidden views are dropped too: showing one later changes sfVisible, which
    // forces a whole update.
    for (const Placed& p : layout)
        p.view->drawAsked = false;
    if (!whole && checked)
        checkAgainstWhole();
}

void TScreenUpdate::place(TView* v, TPoint ownerOrigin, const TRect& ownerVisible, int depth,
                          std::vector<Placed>& into) const {
    TRect bounds = v->getBounds();
    bounds.move(ownerOrigin.x, ownerOrigin.y);
    TRect visible = bounds;
    visible.intersect(ownerVisible);
    const size_t at = into.size();
    into.push_back({v, bounds, visible, v->state, depth, 0});
    if (auto* g = dynamic_cast<TGroup*>(v))
        for (TView* sub : g->subviews)
            place(sub, bounds.a, visible, depth + 1, into);
    // One past the last descendant: for a root holding A (with one child) and B, A is entry 1 and
    // its end is 3, B's index. Set by index, since the recursion may have reallocated the vector.
    into[at].end = into.size();
}

bool TScreenUpdate::sameLayout(const std::vector<Placed>& now) const {
    if (!drawn || screenSize != TPoint(TScreen::screenWidth, TScreen::screenHeight) ||
        now.size() != layout.size())
        return false;
    for (size_t i = 0; i < now.size(); ++i) {
        const Placed &a = now[i], &b = layout[i];
        // Depth tells apart trees that list the same views in the same order but nest them
        // differently.
        if (a.view != b.view || a.bounds != b.bounds || a.depth != b.depth ||
            ((a.state ^ b.state) & layoutFlags))
            return false;
    }
    return true;
}

void TScreenUpdate::drawWhole() {
    std::fill(TScreen::buffer.begin(), TScreen::buffer.end(), TScreenCell{});
    TDrawRegion::Drawing drawing(wholeScreen());
    root.draw();
}

void TScreenUpdate::drawAsked() {
    // The root asked is a whole update; its subviews in drawing order, a
    // view that asked standing for its own subviews.
    for (size_t i = 1; i < layout.size();) {
        const Placed& p = layout[i];
        if (!(p.state & sfVisible) || p.visible.isEmpty()) {
            // The subviews are clipped to this view, so the whole subtree is skipped.
            i = p.end;
        } else if (p.view->drawAsked) {
            drawAlone(p.view, p.visible);
            ++counts.views;
            i = p.end;
        } else {
            ++i;
        }
    }
}

void TScreenUpdate::drawAlone(TView* v, const TRect& visible) {
    if (!drawCovering(v, visible)) {
        drawFromBottom(visible);
        ++counts.fromBottom;
        return;
    }
    // What is in front: the later subviews of the view's owner, then of
    // the owner's owner, and so on to the root. The view's own shadow and
    // its owners' fall outside its rectangle.
    TDrawRegion::Drawing drawing(visible);
    for (TView* p = v; p->owner; p = p->owner)
        p->owner->drawSubviews(size_t(p->owner->indexOf(p) + 1));
}

bool TScreenUpdate::drawCovering(TView* v, const TRect& visible) {
    TDrawRegion::Drawing drawing(visible);
    TDrawRegion::trackCoverage();
    v->draw();
    return TDrawRegion::covered();
}

void TScreenUpdate::drawFromBottom(const TRect& area) {
    // Cells that no view paints must end up blank, as in drawWhole, instead of keeping old
    // contents.
    for (int y = area.a.y; y < area.b.y; ++y)
        std::fill_n(&TScreen::at(area.a.x, y), area.b.x - area.a.x, TScreenCell{});
    TDrawRegion::Drawing drawing(area);
    root.draw();
}

void TScreenUpdate::checkAgainstWhole() {
    // Copied first because drawWhole overwrites the buffer, which keeps the full redraw even when
    // this throws.
    const std::vector<TScreenCell> updated = TScreen::buffer;
    drawWhole();
    for (size_t i = 0; i < updated.size(); ++i) {
        if (updated[i] == TScreen::buffer[i])
            continue;
        const int x = int(i) % TScreen::screenWidth, y = int(i) / TScreen::screenWidth;
        throw std::logic_error("screen update: the cell at (" + std::to_string(x) + ", " +
                               std::to_string(y) + ") is " + describe(updated[i]) +
                               ", a full redraw gives " + describe(TScreen::buffer[i]));
    }
}
