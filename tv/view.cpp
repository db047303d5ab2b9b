#include "tv/view.h"
#include "tv/drawregion.h"
#include "tv/group.h"
#include "tv/program.h"
#include <algorithm>
#include <climits>

TView::TView(const TRect& bounds) {
    setBounds(bounds);
}

TView::~TView() = default;

void TView::shutDown() {
    if (owner)
        owner->remove(this);
}

TRect TView::getBounds() const {
    return TRect(origin, origin + size);
}

TRect TView::getExtent() const {
    return TRect(0, 0, size.x, size.y);
}

TRect TView::getClipRect() const {
    // In this view's own coordinates: the part not cut off by its owners.
    TRect clip = getExtent();
    TPoint offset(0, 0);
    const TView* v = this;
    while (v->owner) {
        offset += v->origin;
        TRect ownerExtent = v->owner->getExtent();
        ownerExtent.move(-offset.x, -offset.y);
        clip.intersect(ownerExtent);
        v = v->owner;
    }
    return clip;
}

void TView::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    drawView();
}

void TView::setBounds(const TRect& bounds) {
    origin = bounds.a;
    size = bounds.b - bounds.a;
    if (!followingOwner)
        keepBounds();
}

void TView::keepBounds() {
    homeBounds = getBounds();
    homeOwnerSize = owner ? owner->size : TPoint(0, 0);
}

void TView::locate(TRect& bounds) {
    TPoint min, max;
    sizeLimits(min, max);
    bounds.b.x = bounds.a.x + std::clamp(bounds.b.x - bounds.a.x, min.x, max.x);
    bounds.b.y = bounds.a.y + std::clamp(bounds.b.y - bounds.a.y, min.y, max.y);
    if (bounds != getBounds())
        changeBounds(bounds);
}

void TView::growTo(int x, int y) {
    TRect r(origin.x, origin.y, origin.x + x, origin.y + y);
    locate(r);
}

void TView::moveTo(int x, int y) {
    TRect r(x, y, x + size.x, y + size.y);
    locate(r);
}

// The view's own bounds, grown by the grow mode from the owner's size when
// they were given to the owner's size now. Computed afresh every time, so
// that sizes passed through on the way (a screen made small and then big
// again) leave nothing behind. The view is kept at its least size but is
// never cut down to its owner: what does not fit is clipped.
void TView::calcBounds(TRect& bounds, TPoint delta) {
    (void)delta; // the owner's change since the last layout: taken whole instead
    bounds = homeBounds;
    const TPoint now = owner ? owner->size : homeOwnerSize;
    auto grow = [this](int& i, int was, int is) {
        if (growMode & gfGrowRel) {
            if (was != 0)
                i = (i * is + (was >> 1)) / was;
        } else {
            i += is - was;
        }
    };
    if (growMode & gfGrowLoX)
        grow(bounds.a.x, homeOwnerSize.x, now.x);
    if (growMode & gfGrowHiX)
        grow(bounds.b.x, homeOwnerSize.x, now.x);
    if (growMode & gfGrowLoY)
        grow(bounds.a.y, homeOwnerSize.y, now.y);
    if (growMode & gfGrowHiY)
        grow(bounds.b.y, homeOwnerSize.y, now.y);
    TPoint minLim, maxLim;
    sizeLimits(minLim, maxLim);
    bounds.b.x = bounds.a.x + std::max(bounds.b.x - bounds.a.x, minLim.x);
    bounds.b.y = bounds.a.y + std::max(bounds.b.y - bounds.a.y, minLim.y);
}

void TView::sizeLimits(TPoint& min, TPoint& max) {
    min = TPoint(0, 0);
    if (owner)
        max = owner->size;
    else
        max = TPoint(INT_MAX / 2, INT_MAX / 2);
}

TPoint TView::makeGlobal(TPoint source) const {
    for (const TView* v = this; v; v = v->owner)
        source += v->origin;
    return source;
}

TPoint TView::makeLocal(TPoint source) const {
    for (const TView* v = this; v; v = v->owner)
        source -= v->origin;
    return source;
}

Boolean TView::mouseInView(TPoint mouse) const {
    return getExtent().contains(makeLocal(mouse));
}

Boolean TView::containsMouse(const TEvent& event) const {
    return (state & sfVisible) && mouseInView(event.mouse.where);
}

void TView::draw() {
    TDrawBuffer b;
    b.moveChar(0, U' ', 0x07, size.x);
    writeLine(0, 0, size.x, size.y, b);
}

void TView::drawView() {
    // While an update draws, the picture is being made from the views'
    // present state: nothing more to ask.
    if (TDrawRegion::drawing())
        return;
    drawAsked = true;
    TProgram::screenDirty = true;
}

Boolean TView::exposed() const {
    for (const TView* v = this; v; v = v->owner)
        if (!(v->state & sfVisible))
            return False;
    return !getClipRect().isEmpty();
}

bool TView::placeOnScreen(TRect& clip, TPoint& global) const {
    // exposed(), getClipRect() and makeGlobal() in one walk up the owners.
    clip = getExtent();
    TPoint offset(0, 0);
    for (const TView* v = this;; v = v->owner) {
        if (!(v->state & sfVisible))
            return false;
        offset += v->origin;
        if (!v->owner)
            break;
        TRect ownerExtent = v->owner->getExtent();
        ownerExtent.move(-offset.x, -offset.y);
        clip.intersect(ownerExtent);
    }
    global = offset;
    return !clip.isEmpty();
}

void TView::writeBuf(int x, int y, int w, int h, const TDrawBuffer& b) {
    // The buffer holds h rows of w cells one after the other; rows past its
    // end are blank.
    if (w > 0 && h > 0 && w * h <= maxViewWidth) {
        writeCells(x, y, w, h, b.data(), w);
        return;
    }
    for (int row = 0; row < h; ++row) {
        TDrawBuffer line;
        line.moveBuf(0, b.data() + row * w, std::min(w, maxViewWidth - row * w));
        writeLine(x, y + row, w, 1, line);
    }
}

void TView::writeLine(int x, int y, int w, int h, const TDrawBuffer& b) {
    writeCells(x, y, w, h, b.data(), 0);
}

void TView::writeCells(int x, int y, int w, int h, const TScreenCell* cells, int rowStride) {
    if (!TDrawRegion::drawing()) {
        drawView();
        return;
    }
    TRect clip;
    TPoint g;
    if (!placeOnScreen(clip, g))
        return;
    clip.intersect(TRect(x, y, x + w, y + h));
    if (clip.isEmpty())
        return;
    // The columns that fall on the screen and within the row buffer,
    // [from, to): a wide character in the last of them is cut off and
    // becomes a blank. Of these, the update writes the ones in its area, as
    // they are.
    const int from = std::max(clip.a.x, -g.x),
              to = std::min({clip.b.x, TScreen::screenWidth - g.x, x + maxViewWidth});
    const TRect& area = TDrawRegion::area();
    const int areaFrom = std::max(from, area.a.x - g.x), areaTo = std::min(to, area.b.x - g.x);
    if (areaFrom >= areaTo)
        return;
    const int rowFrom = std::max(clip.a.y, area.a.y - g.y),
              rowTo = std::min(clip.b.y, area.b.y - g.y);
    for (int row = rowFrom; row < rowTo; ++row) {
        const int gy = g.y + row;
        TScreenCell* dest = &TScreen::at(g.x + areaFrom, gy);
        const TScreenCell* source = cells + (row - y) * rowStride + (areaFrom - x);
        std::copy(source, source + (areaTo - areaFrom), dest);
        if (areaTo == to) {
            TScreenCell& last = dest[areaTo - areaFrom - 1];
            if (last.ch >= 0x80 && utf8::charWidth(last.ch) == 2)
                last.ch = U' ';
        }
        TDrawRegion::cover(gy, g.x + areaFrom, g.x + areaTo);
    }
}

void TView::writeChar(int x, int y, char32_t c, uchar attr, int count) {
    TDrawBuffer b;
    b.moveChar(0, c, attr, count);
    writeLine(x, y, count, 1, b);
}

void TView::writeStr(int x, int y, std::string_view str, uchar attr) {
    TDrawBuffer b;
    int w = b.moveStr(0, str, attr);
    writeLine(x, y, w, 1, b);
}

short TView::windowPalette() const {
    return owner ? owner->windowPalette() : wpBlueWindow;
}

void TView::setCursor(int x, int y) {
    cursor = TPoint(x, y);
    drawView();
}

void TView::showCursor() {
    setState(sfCursorVis, True);
}
void TView::hideCursor() {
    setState(sfCursorVis, False);
}
void TView::normalCursor() {
    setState(sfCursorIns, False);
}
void TView::blockCursor() {
    setState(sfCursorIns, True);
}

void TView::handleEvent(TEvent& event) {
    if (event.what == evMouseDown && !(state & (sfSelected | sfDisabled)) &&
        (options & ofSelectable)) {
        if (!focus() || !(options & ofFirstClick))
            clearEvent(event);
    }
}

void TView::clearEvent(TEvent& event) {
    event.what = evNothing;
    event.message.infoPtr = this;
}

void TView::getEvent(TEvent& event) {
    if (owner)
        owner->getEvent(event);
    else
        event.what = evNothing;
}

void TView::putEvent(TEvent& event) {
    if (owner)
        owner->putEvent(event);
}

Boolean TView::mouseEvent(TEvent& event, ushort mask) {
    do {
        getEvent(event);
    } while (!(event.what & (mask | evMouseUp)));
    return event.what != evMouseUp;
}

Boolean TView::eventAvail() {
    return owner ? owner->eventAvail() : False;
}

void TView::keyEvent(TEvent& event) {
    do {
        getEvent(event);
    } while (event.what != evKeyDown);
}

void TView::setState(ushort aState, Boolean enable) {
    if (enable)
        state |= aState;
    else
        state &= ~aState;
    if (!owner)
        return;
    if (aState & sfVisible) {
        if (options & ofSelectable)
            owner->resetCurrent();
    }
    if (aState & sfFocused)
        message(owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
    drawView();
}

void TView::show() {
    if (!(state & sfVisible))
        setState(sfVisible, True);
}

void TView::hide() {
    if (state & sfVisible)
        setState(sfVisible, False);
}

void TView::select() {
    if (!(options & ofSelectable))
        return;
    if (options & ofTopSelect)
        makeFirst();
    else if (owner)
        owner->setCurrent(this, normalSelect);
}

Boolean TView::focus() {
    if (state & (sfSelected | sfModal))
        return True;
    if (!owner)
        return True;
    if (!owner->focus())
        return False;
    TView* cur = owner->current;
    if (cur && (cur->options & ofValidate) && !cur->valid(cmReleasedFocus))
        return False;
    select();
    return True;
}

void TView::makeFirst() {
    if (!owner)
        return;
    auto& list = owner->subviews;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end() && it + 1 != list.end()) {
        list.erase(it);
        list.push_back(this);
        drawView();
    }
    if (options & ofSelectable)
        owner->setCurrent(this, normalSelect);
}

void TView::putInFrontOf(TView* target) {
    if (!owner || target == this || (target && target->owner != owner))
        return;
    auto& list = owner->subviews;
    list.erase(std::find(list.begin(), list.end(), this));
    if (target)
        list.insert(std::find(list.begin(), list.end(), target) + 1, this);
    else
        list.insert(list.begin(), this);
    drawView();
}

ushort TView::getHelpCtx() {
    return (state & sfDragging) ? hcDragging : helpCtx;
}

void TView::endModal(ushort command) {
    if (TView* top = TopView())
        top->endModal(command);
}

ushort TView::execute() {
    return cmCancel;
}

Boolean TView::valid(ushort) {
    return True;
}

ushort TView::dataSize() {
    return 0;
}
void TView::getData(void*) {}
void TView::setData(void*) {}

TView* TView::TopView() {
    TView* p = this;
    while (p && !(p->state & sfModal))
        p = p->owner;
    return p;
}

TView* TView::nextView() const {
    if (!owner)
        return nullptr;
    int i = owner->indexOf(this);
    return i >= 0 && i + 1 < static_cast<int>(owner->subviews.size()) ? owner->subviews[i + 1]
                                                                      : nullptr;
}

TView* TView::prevView() const {
    if (!owner)
        return nullptr;
    int i = owner->indexOf(this);
    return i > 0 ? owner->subviews[i - 1] : nullptr;
}

namespace {
void moveGrow(TView* v, TPoint p, TPoint s, const TRect& limits, TPoint minSize, TPoint maxSize,
              uchar mode) {
    s.x = std::min(std::max(s.x, minSize.x), maxSize.x);
    s.y = std::min(std::max(s.y, minSize.y), maxSize.y);
    p.x = std::min(std::max(p.x, limits.a.x - s.x + 1), limits.b.x - 1);
    p.y = std::min(std::max(p.y, limits.a.y - s.y + 1), limits.b.y - 1);
    if (mode & dmLimitLoX)
        p.x = std::max(p.x, limits.a.x);
    if (mode & dmLimitLoY)
        p.y = std::max(p.y, limits.a.y);
    if (mode & dmLimitHiX)
        p.x = std::min(p.x, limits.b.x - s.x);
    if (mode & dmLimitHiY)
        p.y = std::min(p.y, limits.b.y - s.y);
    TRect r(p.x, p.y, p.x + s.x, p.y + s.y);
    v->locate(r);
}
} // namespace

void TView::dragView(TEvent& event, uchar mode, TRect& limits, TPoint minSize, TPoint maxSize) {
    setState(sfDragging, True);
    if (event.what == evMouseDown) {
        if (mode & dmDragMove) {
            TPoint p = origin - event.mouse.where;
            do {
                event.mouse.where += p;
                moveGrow(this, event.mouse.where, size, limits, minSize, maxSize, mode);
                event.mouse.where -= p;
            } while (mouseEvent(event, evMouseMove));
        } else {
            TPoint p = size - event.mouse.where;
            do {
                event.mouse.where += p;
                moveGrow(this, origin, event.mouse.where, limits, minSize, maxSize, mode);
                event.mouse.where -= p;
            } while (mouseEvent(event, evMouseMove));
        }
    }
    setState(sfDragging, False);
}

void* message(TView* receiver, ushort what, ushort command, void* infoPtr) {
    if (!receiver)
        return nullptr;
    TEvent event;
    event.what = what;
    event.message.command = command;
    event.message.infoPtr = infoPtr;
    receiver->handleEvent(event);
    if (event.what == evNothing)
        return event.message.infoPtr;
    return nullptr;
}
