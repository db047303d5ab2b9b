/*
 * Draws the titles in one row and reports where each one stands. draw and getItemRect walk the
 * list with the same steps, from column 1 and two cells more than each title's length, so the
 * mouse finds the title seen there; change both together.
 */
#include "tv/menubar.h"

TMenuBar::TMenuBar(const TRect& bounds, TSubMenu& aMenu) : TMenuView(bounds) {
    // Wraps the chain of titles in a TMenu, which deletes them in the end, so they must come from
    // new.
    menu = new TMenu(aMenu);
    init();
}

TMenuBar::TMenuBar(const TRect& bounds, TMenu* aMenu) : TMenuView(bounds, aMenu) {
    init();
}

void TMenuBar::init() {
    growMode = gfGrowHiX;
    options |= ofPreProcess;
}

TMenuBar::~TMenuBar() {
    delete menu;
}

// Titles from column 1, each padded with one blank on either side; those
// that do not fit are left out.
void TMenuBar::draw() {
    TDrawBuffer b;
    b.moveChar(0, U' ', cmenuNormal & 0xff, size.x);
    if (menu) {
        int x = 1;
        for (TMenuItem* p = menu->items; p; p = p->next) {
            if (!p->name)
                continue;
            int len = cstrLen(p->name);
            if (x + len < size.x) {
                ushort color = itemColor(p, p == current);
                b.moveChar(x, U' ', color & 0xff, 1);
                b.moveCStr(x + 1, p->name, color);
                b.moveChar(x + len + 1, U' ', color & 0xff, 1);
            }
            x += len + 2;
        }
    }
    writeLine(0, 0, size.x, 1, b);
}

TRect TMenuBar::getItemRect(TMenuItem* item) {
    int x = 1;
    for (TMenuItem* p = menu ? menu->items : nullptr; p; p = p->next) {
        if (!p->name)
            continue;
        int width = cstrLen(p->name) + 2;
        if (p == item)
            return TRect(x, 0, x + width, 1);
        // A title of 4 cells at column 1 covers columns 1 to 6, and the next starts at 7.
        x += width;
    }
    return TRect(0, 0, 0, 0);
}
