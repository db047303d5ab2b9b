#include "tv/frame.h"
#include "tv/window.h"

namespace {
struct FrameColors {
    uchar active, inactive, icon, background;
};

FrameColors colorsFor(short palette) {
    switch (palette) {
    case wpGrayWindow:
        return {0x7F, 0x70, 0x7A, 0x70};
    case wpCyanWindow:
        return {0x3F, 0x37, 0x3A, 0x30};
    default:
        return {0x1F, 0x17, 0x1A, 0x1E};
    }
}
} // namespace

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    eventMask |= evBroadcast;
}

void TFrame::draw() {
    TWindow* w = dynamic_cast<TWindow*>(owner);
    FrameColors c = colorsFor(w ? w->palette : wpBlueWindow);
    bool active = owner && (owner->state & sfActive);
    bool dragging = owner && (owner->state & sfDragging);
    uchar frameAttr = active && !dragging ? c.active : c.inactive;
    if (dragging)
        frameAttr = c.icon;
    // The double line marks the active window; the inactive one is single.
    bool dbl = active && !dragging;
    char32_t tl = dbl ? U'╔' : U'┌', tr = dbl ? U'╗' : U'┐', bl = dbl ? U'╚' : U'└',
             br = dbl ? U'╝' : U'┘', hz = dbl ? U'═' : U'─', vt = dbl ? U'║' : U'│';
    int wdt = size.x, hgt = size.y;

    TDrawBuffer b;
    b.moveChar(0, hz, frameAttr, wdt);
    b.putChar(0, tl);
    b.putChar(wdt - 1, tr);
    if (w) {
        int room = wdt - 10;
        if (w->flags & wfZoom)
            room -= 6;
        std::string title = w->getTitle(static_cast<short>(std::max(room, 0)));
        int len = utf8::width(title);
        if (room > 0 && len > 0) {
            if (len > room) {
                // Keep the end of a long title: it names the file.
                while (len > room && !title.empty()) {
                    size_t n = utf8::charLength(title, 0);
                    title.erase(0, n);
                    len = utf8::width(title);
                }
            }
            int i = (wdt - len) / 2;
            b.moveChar(i - 1, U' ', frameAttr, 1);
            b.moveStr(i, title, frameAttr);
            b.moveChar(i + len, U' ', frameAttr, 1);
        }
        if (w->number > 0 && w->number < 10) {
            int pos = (w->flags & wfZoom) ? wdt - 7 : wdt - 3;
            b.putChar(pos, static_cast<char32_t>(U'0' + w->number));
        }
        if (active && !dragging)
            drawIcons(b, frameAttr, c.icon);
    }
    writeLine(0, 0, wdt, 1, b);

    TDrawBuffer mid;
    mid.moveChar(0, U' ', c.background, wdt);
    mid.putChar(0, vt);
    mid.putAttribute(0, frameAttr);
    mid.putChar(wdt - 1, vt);
    mid.putAttribute(wdt - 1, frameAttr);
    writeLine(0, 1, wdt, hgt - 2, mid);

    TDrawBuffer bottom;
    bottom.moveChar(0, hz, frameAttr, wdt);
    bottom.putChar(0, bl);
    bottom.putChar(wdt - 1, br);
    if (w && active && !dragging && (w->flags & wfGrow)) {
        // The corners are the handles for resizing.
        bottom.putChar(0, U'╚');
        bottom.putAttribute(0, c.icon);
        bottom.moveChar(wdt - 2, U'─', c.icon, 1);
        bottom.putChar(wdt - 1, U'┘');
        bottom.putAttribute(wdt - 1, c.icon);
    }
    writeLine(0, hgt - 1, wdt, 1, bottom);
}

void TFrame::drawIcons(TDrawBuffer& b, uchar frameAttr, uchar iconAttr) {
    TWindow* w = static_cast<TWindow*>(owner);
    if (w->flags & wfClose) {
        b.moveStr(2, "[", frameAttr);
        b.moveStr(3, "■", iconAttr);
        b.moveStr(4, "]", frameAttr);
    }
    if (w->flags & wfZoom) {
        TPoint minSize, maxSize;
        w->sizeLimits(minSize, maxSize);
        bool zoomed = w->size == maxSize;
        b.moveStr(size.x - 5, "[", frameAttr);
        b.moveStr(size.x - 4, zoomed ? "↕" : "↑", iconAttr);
        b.moveStr(size.x - 3, "]", frameAttr);
    }
}

void TFrame::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    TWindow* w = dynamic_cast<TWindow*>(owner);
    if (!w || event.what != evMouseDown)
        return;
    TPoint mouse = makeLocal(event.mouse.where);
    if (mouse.y == 0) {
        if ((w->flags & wfClose) && (w->state & sfActive) && mouse.x >= 2 && mouse.x <= 4) {
            // The close icon acts when the button is let go over it.
            while (mouseEvent(event, evMouseMove | evMouseAuto)) {
            }
            mouse = makeLocal(event.mouse.where);
            if (mouse.y == 0 && mouse.x >= 2 && mouse.x <= 4) {
                TEvent close = TEvent::command(cmClose, owner);
                putEvent(close);
            }
            clearEvent(event);
            return;
        }
        bool onZoom = (w->flags & wfZoom) && (w->state & sfActive) && mouse.x >= size.x - 5 &&
                      mouse.x <= size.x - 3;
        if ((w->flags & wfZoom) && (onZoom || (event.mouse.eventFlags & meDoubleClick))) {
            TEvent zoom = TEvent::command(cmZoom, owner);
            putEvent(zoom);
            clearEvent(event);
            return;
        }
        if (w->flags & wfMove) {
            TRect limits = owner->owner ? owner->owner->getExtent() : TRect(0, 0, 80, 25);
            TPoint minSize, maxSize;
            owner->sizeLimits(minSize, maxSize);
            owner->dragView(event, owner->dragMode | dmDragMove, limits, minSize, maxSize);
            clearEvent(event);
        }
    } else if ((w->state & sfActive) && mouse.y == size.y - 1 && mouse.x >= size.x - 2 &&
               (w->flags & wfGrow)) {
        TRect limits = owner->owner ? owner->owner->getExtent() : TRect(0, 0, 80, 25);
        TPoint minSize, maxSize;
        owner->sizeLimits(minSize, maxSize);
        owner->dragView(event, owner->dragMode | dmDragGrow, limits, minSize, maxSize);
        clearEvent(event);
    }
}

void TFrame::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfActive | sfDragging))
        drawView();
}
