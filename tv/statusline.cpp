#include "tv/statusline.h"

namespace {
const ushort cstatusNormal = 0x7470, cstatusSelected = 0x2420, cstatusDisabled = 0x7878;

TStatusItem* lastOf(TStatusItem* item) {
    while (item->next)
        item = item->next;
    return item;
}

TStatusDef* lastOf(TStatusDef* def) {
    while (def->next)
        def = def->next;
    return def;
}

void deleteItems(TStatusItem* item) {
    while (item) {
        TStatusItem* next = item->next;
        delete item;
        item = next;
    }
}
} // namespace

TStatusItem::TStatusItem(const char* aText, ushort key, ushort cmd, TStatusItem* aNext)
    : next(aNext), text(nullptr), keyCode(key), command(cmd) {
    if (aText) {
        textStorage = aText;
        text = textStorage.c_str();
    }
}

TStatusDef::TStatusDef(ushort aMin, ushort aMax, TStatusItem* someItems, TStatusDef* aNext)
    : next(aNext), min(aMin), max(aMax), items(someItems) {}

TStatusDef& operator+(TStatusDef& s1, TStatusItem& s2) {
    TStatusDef* def = lastOf(&s1);
    if (def->items)
        lastOf(def->items)->next = &s2;
    else
        def->items = &s2;
    return s1;
}

TStatusDef& operator+(TStatusDef& s1, TStatusDef& s2) {
    lastOf(&s1)->next = &s2;
    return s1;
}

TStatusLine::TStatusLine(const TRect& bounds, TStatusDef& aDefs) : TView(bounds), defs(&aDefs) {
    growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    eventMask |= evBroadcast;
    findItems();
}

TStatusLine::~TStatusLine() {
    while (defs) {
        TStatusDef* next = defs->next;
        deleteItems(defs->items);
        delete defs;
        defs = next;
    }
}

void TStatusLine::findItems() {
    TStatusDef* d = defs;
    while (d && (helpCtx < d->min || helpCtx > d->max))
        d = d->next;
    items = d ? d->items : nullptr;
}

void TStatusLine::draw() {
    TDrawBuffer b;
    b.moveChar(0, U' ', cstatusNormal & 0xff, size.x);
    int x = 0;
    for (TStatusItem* p = items; p; p = p->next) {
        if (!p->text)
            continue;
        int len = cstrLen(p->text);
        if (x + len < size.x) {
            ushort color = !commandEnabled(p->command) ? cstatusDisabled
                           : p == pressed              ? cstatusSelected
                                                       : cstatusNormal;
            b.moveChar(x, U' ', color & 0xff, 1);
            b.moveCStr(x + 1, p->text, color);
            b.moveChar(x + len + 1, U' ', color & 0xff, 1);
        }
        x += len + 2;
    }
    const char* text = hint(helpCtx);
    if (text && *text && x + 2 < size.x) {
        b.moveStr(x, "\u2502 ", cstatusNormal & 0xff);
        b.moveStr(x + 2, text, cstatusNormal & 0xff, size.x - x - 2);
    }
    writeLine(0, 0, size.x, 1, b);
}

TStatusItem* TStatusLine::itemAt(TPoint mouse) {
    TPoint local = makeLocal(mouse);
    if (local.y != 0)
        return nullptr;
    int x = 0;
    for (TStatusItem* p = items; p; p = p->next) {
        if (!p->text)
            continue;
        int end = x + cstrLen(p->text) + 2;
        if (local.x >= x && local.x < end)
            return end <= size.x ? p : nullptr;
        x = end;
    }
    return nullptr;
}

// Follows the mouse until the button is released; the item under it then
// issues its command. Released elsewhere, the event stays the release, so
// that an open menu sees a click outside itself and closes.
void TStatusLine::trackClick(TEvent& event) {
    TStatusItem* under = nullptr;
    do {
        TStatusItem* now = containsMouse(event) ? itemAt(event.mouse.where) : nullptr;
        if (now != under) {
            under = now;
            pressed = now;
            drawView();
        }
    } while (mouseEvent(event, evMouseMove));
    if (pressed) {
        pressed = nullptr;
        drawView();
    }
    if (under && commandEnabled(under->command))
        event = TEvent::command(under->command);
}

void TStatusLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    case evMouseDown:
        trackClick(event);
        break;
    case evKeyDown:
        if (!event.keyDown.keyCode)
            break;
        for (TStatusItem* p = items; p; p = p->next)
            if (p->keyCode == event.keyDown.keyCode && commandEnabled(p->command)) {
                event = TEvent::command(p->command);
                break;
            }
        break;
    case evBroadcast:
        if (event.message.command == cmCommandSetChanged)
            drawView();
        break;
    default:
        break;
    }
}

const char* TStatusLine::hint(ushort) {
    return "";
}

void TStatusLine::update() {
    TView* top = TopView();
    ushort ctx = top ? top->getHelpCtx() : hcNoContext;
    if (ctx != helpCtx) {
        helpCtx = ctx;
        findItems();
        drawView();
    }
}
