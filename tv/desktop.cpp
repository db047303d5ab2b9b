#include "tv/desktop.h"

TBackground::TBackground(const TRect& bounds, char32_t aPattern)
    : TView(bounds), pattern(aPattern) {
    growMode = gfGrowHiX | gfGrowHiY;
}

void TBackground::draw() {
    TDrawBuffer b;
    b.moveChar(0, pattern, 0x71, size.x);
    writeLine(0, 0, size.x, size.y, b);
}

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    background = initBackground(getExtent());
    if (background)
        insert(background);
}

TBackground* TDeskTop::initBackground(TRect r) {
    return new TBackground(r, defaultBkgrnd);
}

void TDeskTop::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand) {
        switch (event.message.command) {
        case cmNext:
            selectNext(False);
            clearEvent(event);
            break;
        case cmPrev:
            if (current)
                current->putInFrontOf(background);
            clearEvent(event);
            break;
        }
    }
}
