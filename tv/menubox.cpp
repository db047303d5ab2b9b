/*
 * Sizes and draws a framed menu and maps its items to rows. The constructor has boxRect measure
 * the items first, so the view is as wide and high as draw needs; draw and getItemRect then both
 * give every item, separators included, one row from row 1 down, in list order.
 */
#include "tv/menubox.h"
#include <algorithm>

// Layout of a row: a blank, the frame, a blank, the text ... the hint, a
// blank, the frame, a blank. The blanks outside the frame belong to the
// box, so the frame stands under the first column of the title.
namespace {
const int textColumn = 3;
const int minBoxWidth = 10;
const uchar frameAttr = cmenuNormal & 0xff;
} // namespace

TMenuBox::TMenuBox(const TRect& bounds, TMenu* aMenu, TMenuView* aParentMenu)
    : TMenuView(boxRect(bounds, aMenu), aMenu, aParentMenu) {
    state |= sfShadow;
    options |= ofPreProcess;
}

TRect TMenuBox::boxRect(const TRect& bounds, const TMenu* aMenu) {
    int width = minBoxWidth, height = 2;
    for (TMenuItem* p = aMenu ? aMenu->items : nullptr; p; p = p->next) {
        if (p->name) {
            // Three cells on each side of the text. A 4-cell name with a 2-cell hint comes to 4 +
            // 6 + 2 + 2 = 14: text in columns 3 to 6, two blanks, the hint in 9 and 10.
            int len = cstrLen(p->name) + 6;
            if (p->isSubMenu())
                len += 3;
            else if (p->param)
                len += cstrLen(p->param) + 2;
            width = std::max(width, len);
        }
        ++height;
    }
    // A box too big for bounds starts at 0 and overruns the right or bottom edge.
    int x = std::max(0, std::min(bounds.a.x, bounds.b.x - width));
    int y = std::max(0, std::min(bounds.a.y, bounds.b.y - height));
    return TRect(x, y, x + width, y + height);
}

void TMenuBox::frameLine(TDrawBuffer& b, char32_t left, char32_t fill, char32_t right) {
    b.moveChar(0, U' ', frameAttr, size.x);
    b.moveChar(1, left, frameAttr, 1);
    b.moveChar(2, fill, frameAttr, size.x - 4);
    b.moveChar(size.x - 2, right, frameAttr, 1);
}

void TMenuBox::itemLine(TDrawBuffer& b, const TMenuItem* item) {
    ushort color = itemColor(item, item == current);
    uchar attr = color & 0xff;
    frameLine(b, U'│', U' ', U'│');
    // Recolours the cells inside the frame, so the highlight spans the row; it has to come after
    // frameLine and before the text and hint.
    b.moveChar(2, U' ', attr, size.x - 4);
    int hintWidth = 0;
    if (item->isSubMenu()) {
        b.moveChar(size.x - 4, U'►', attr, 1);
        hintWidth = 2;
    } else if (item->param) {
        hintWidth = cstrLen(item->param) + 1;
        b.moveStr(size.x - 3 - cstrLen(item->param), item->param, attr);
    }
    b.moveCStr(textColumn, item->name, color, std::max(0, size.x - 3 - textColumn - hintWidth));
}

void TMenuBox::draw() {
    TDrawBuffer b;
    int y = 0;
    frameLine(b, U'┌', U'─', U'┐');
    writeLine(0, y++, size.x, 1, b);
    for (TMenuItem* p = menu ? menu->items : nullptr; p; p = p->next) {
        if (p->isSeparator())
            frameLine(b, U'├', U'─', U'┤');
        else
            itemLine(b, p);
        writeLine(0, y++, size.x, 1, b);
    }
    frameLine(b, U'└', U'─', U'┘');
    writeLine(0, y, size.x, 1, b);
}

// The frame columns are left out, so the mouse on them hits no item.
TRect TMenuBox::getItemRect(TMenuItem* item) {
    int y = 1;
    for (TMenuItem* p = menu ? menu->items : nullptr; p; p = p->next, ++y)
        if (p == item)
            return TRect(2, y, size.x - 2, y + 1);
    return TRect(0, 0, 0, 0);
}
