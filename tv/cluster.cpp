#include "tv/cluster.h"
#include "tv/group.h"
#include <cctype>
#include <cstring>

namespace {
// Grey dialog colours: low byte the text, high byte the hot letter.
const ushort normalColors = 0x3E30, focusedColors = 0x3E3F, disabledColors = 0x3838;
// The item's text starts after the icon and a blank.
const int textOffset = 5, markerOffset = 2;
} // namespace

TCluster::TCluster(const TRect& bounds, TSItem* aStrings) : TView(bounds) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    while (aStrings) {
        TSItem* item = aStrings;
        strings.push_back(item->value);
        aStrings = item->next;
        delete item;
    }
    setCursor(markerOffset, 0);
    showCursor();
}

// Columns are as high as the view; each is as wide as its longest text
// plus the icon and a gap.
int TCluster::column(int item) const {
    if (item < size.y || size.y <= 0)
        return 0;
    int width = 0, col = -(textOffset + 1);
    for (int i = 0; i <= item; i++) {
        if (i % size.y == 0) {
            col += width + textOffset + 1;
            width = 0;
        }
        if (i < count())
            width = std::max(width, cstrLen(strings[size_t(i)]));
    }
    return col;
}

int TCluster::row(int item) const {
    return size.y > 0 ? item % size.y : 0;
}

int TCluster::findSel(TPoint p) const {
    if (!getExtent().contains(p) || size.y <= 0)
        return -1;
    int i = 0;
    while (p.x >= column(i + size.y))
        i += size.y;
    const int s = i + p.y;
    return s < count() ? s : -1;
}

void TCluster::drawBox(const char* icon, char32_t marker) {
    const ushort normal = (state & sfDisabled) ? disabledColors : normalColors;
    TDrawBuffer b;
    for (int y = 0; y < size.y; y++) {
        b.moveChar(0, U' ', uchar(normal & 0xFF), size.x);
        for (int item = y; item < count(); item += size.y) {
            const int col = column(item);
            if (col >= size.x)
                break;
            const bool focused = item == sel && (state & sfFocused) && !(state & sfDisabled);
            const ushort colors = focused ? focusedColors : normal;
            b.moveChar(col, U' ', uchar(colors & 0xFF), size.x - col);
            b.moveStr(col, icon, uchar(colors & 0xFF), size.x - col);
            if (mark(item) && col + markerOffset < size.x)
                b.putChar(col + markerOffset, marker);
            if (col + textOffset < size.x)
                b.moveCStr(col + textOffset, strings[size_t(item)], colors,
                           size.x - col - textOffset);
        }
        writeLine(0, y, size.x, 1, b);
    }
    setCursor(column(sel) + markerOffset, row(sel));
}

ushort TCluster::dataSize() {
    return sizeof(ushort);
}

void TCluster::getData(void* rec) {
    std::memcpy(rec, &value, sizeof(ushort));
}

void TCluster::setData(void* rec) {
    std::memcpy(&value, rec, sizeof(ushort));
    drawView();
}

void TCluster::movedTo(int) {}

// Up and Down walk the items in order; Left and Right jump a column, both
// wrapping around.
void TCluster::moveSel(ushort key) {
    const int n = count(), h = std::max(int(size.y), 1);
    switch (key) {
    case kbUp:
        sel = sel > 0 ? sel - 1 : n - 1;
        break;
    case kbDown:
        sel = sel + 1 < n ? sel + 1 : 0;
        break;
    case kbRight:
        sel += h;
        if (sel >= n) {
            sel = (sel + 1) % h;
            if (sel >= n)
                sel = 0;
        }
        break;
    case kbLeft:
        if (sel > 0) {
            sel -= h;
            if (sel < 0) {
                sel = ((n + h - 1) / h) * h + sel - 1;
                if (sel >= n)
                    sel = n - 1;
            }
        } else {
            sel = n - 1;
        }
        break;
    }
    movedTo(sel);
    drawView();
}

bool TCluster::pressHotKey(const TEvent& event) {
    const bool plainLetters = (owner && owner->phase == phPostProcess) || (state & sfFocused);
    const int typed = std::toupper(uchar(event.keyDown.charScan.charCode));
    for (int i = 0; i < count(); i++) {
        const char c = hotKey(strings[size_t(i)]);
        if (c == 0)
            continue;
        if (event.keyDown.keyCode == getAltCode(c) || (plainLetters && typed == uchar(c))) {
            select();
            sel = i;
            movedTo(sel);
            press(sel);
            drawView();
            return true;
        }
    }
    return false;
}

// The item is pressed when the button is released on the item it went
// down on.
void TCluster::trackMouse(TEvent& event) {
    const int i = findSel(makeLocal(event.mouse.where));
    if (i < 0)
        return;
    sel = i;
    drawView();
    while (mouseEvent(event, evMouseMove))
        ;
    if (findSel(makeLocal(event.mouse.where)) == sel) {
        movedTo(sel);
        press(sel);
        drawView();
    }
}

void TCluster::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (state & sfDisabled)
        return;
    if (event.what == evMouseDown) {
        trackMouse(event);
        clearEvent(event);
    } else if (event.what == evKeyDown) {
        const ushort key = event.keyDown.keyCode;
        if (key == kbUp || key == kbDown || key == kbLeft || key == kbRight) {
            if ((state & sfFocused) && count() > 0) {
                moveSel(key);
                clearEvent(event);
            }
        } else if (pressHotKey(event)) {
            clearEvent(event);
        } else if ((state & sfFocused) && event.keyDown.charScan.charCode == ' ' && count() > 0) {
            press(sel);
            drawView();
            clearEvent(event);
        }
    }
}
