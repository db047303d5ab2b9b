#include "tv/indicator.h"
#include <string>

namespace {
const uchar indicatorAttr = 0x1F;
const int colonColumn = 8;
} // namespace

TIndicator::TIndicator(const TRect& bounds) : TView(bounds) {
    growMode = gfGrowLoY | gfGrowHiY;
}

void TIndicator::draw() {
    bool dragging = state & sfDragging;
    TDrawBuffer b;
    b.moveChar(0, dragging ? U'─' : U'═', indicatorAttr, size.x);
    if (modified)
        b.putChar(0, U'☼');
    std::string text =
        " " + std::to_string(location.y + 1) + ":" + std::to_string(location.x + 1) + " ";
    int colon = int(text.find(':'));
    b.moveStr(std::max(colonColumn - colon, 0), text, indicatorAttr, size.x);
    writeLine(0, 0, size.x, 1, b);
}

void TIndicator::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState == sfDragging)
        drawView();
}

void TIndicator::setValue(const TPoint& aLocation, Boolean aModified) {
    if (location != aLocation || modified != aModified) {
        location = aLocation;
        modified = aModified;
        drawView();
    }
}
