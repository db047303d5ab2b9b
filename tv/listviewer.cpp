/*
 * Shows a scrolling list whose texts come from getText and keeps the focused item in view. Keys,
 * the mouse, the wheel and scroll bar broadcasts move the focus through focusItemNum, which
 * ignores an empty list, and then focusItem, which adjusts topItem, updates the bars and redraws.
 * draw and itemAt share one layout, item = topItem + col * size.y + row, so the two must change
 * together.
 */
#include "tv/listviewer.h"
#include "tv/group.h"
#include "tv/scrollbar.h"
#include <algorithm>

namespace {
const uchar normalAttr = 0x30, focusedAttr = 0x2F, focusedInactiveAttr = 0x3E, dividerAttr = 0x31;
} // namespace

TListViewer::TListViewer(const TRect& bounds, ushort aNumCols, TScrollBar* aHScrollBar,
                         TScrollBar* aVScrollBar)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar),
      numCols(std::max<int>(aNumCols, 1)) {
    options |= ofFirstClick | ofSelectable;
    eventMask |= evBroadcast | evMouseWheel;
}

void TListViewer::updateScrollBar() {
    int last = std::max(range - 1, 0);
    if (hScrollBar)
        hScrollBar->setParams(focused, 0, last, visibleItems(), size.y);
    if (vScrollBar)
        vScrollBar->setParams(focused, 0, last, std::max(size.y - 1, 1), 1);
}

// Starts over at the top for new contents. With aRange 0 focused still ends up 0, so an index has
// to be checked against range before use.
void TListViewer::setRange(int aRange) {
    range = std::max(aRange, 0);
    topItem = 0;
    focused = -1;
    focusItem(0);
}

// focused is set before the bars are updated, so a change broadcast they send meets an equal value
// in handleEvent and goes no further.
void TListViewer::focusItem(int item) {
    focused = std::clamp(item, 0, std::max(range - 1, 0));
    int rows = std::max(size.y, 1);
    if (focused < topItem) {
        topItem = numCols == 1 ? focused : focused - focused % rows;
    } else if (focused >= topItem + visibleItems()) {
        // One column scrolls just far enough: with 10 rows, item 12 gives topItem 3. Several
        // columns put a column start at the top: with 2 columns of 10 rows, item 37 gives 37 - 7 -
        // 10 = 20, so the columns start at 20 and 30.
        topItem =
            numCols == 1 ? focused - rows + 1 : focused - focused % rows - rows * (numCols - 1);
    }
    topItem = std::max(topItem, 0);
    updateScrollBar();
    drawView();
}

void TListViewer::focusItemNum(int item) {
    if (range > 0)
        focusItem(std::clamp(item, 0, range - 1));
}

// The message carries the list, not the index; a receiver has to read focused, so an item must be
// focused before it is selected.
void TListViewer::selectItem(int item) {
    message(owner, evBroadcast, cmListItemSelected, this);
    (void)item;
}

int TListViewer::itemAt(TPoint local) const {
    int colWidth = std::max(size.x / numCols, 1);
    // The last column also takes the cells left over by the division: at width 25 with 3 columns
    // of 8, x = 24 gives 3 and is cut to 2.
    int col = std::min(local.x / colWidth, numCols - 1);
    return topItem + col * size.y + local.y;
}

void TListViewer::draw() {
    bool active = (state & sfFocused) != 0;
    int colWidth = std::max(size.x / numCols, 1);
    for (int row = 0; row < size.y; ++row) {
        TDrawBuffer b;
        b.moveChar(0, U' ', normalAttr, size.x);
        for (int col = 0; col < numCols; ++col) {
            int x = col * colWidth;
            int width = col == numCols - 1 ? size.x - x : colWidth;
            int item = topItem + col * size.y + row;
            bool divider = col < numCols - 1;
            int textWidth = width - (divider ? 1 : 0);
            if (item < range) {
                uchar attr = normalAttr;
                if (item == focused)
                    attr = active ? focusedAttr : focusedInactiveAttr;
                b.moveChar(x, U' ', attr, textWidth);
                b.moveStr(x + 1, getText(item), attr, textWidth - 1);
            }
            if (divider)
                b.moveChar(x + width - 1, U'│', dividerAttr, 1);
        }
        writeLine(0, row, size.x, 1, b);
    }
}

bool TListViewer::handleKey(ushort key) {
    int rows = std::max(size.y, 1);
    // In one column a page is a row short of the height, so that scrolling by a page keeps one old
    // row in sight.
    int page = numCols > 1 ? visibleItems() : std::max(rows - 1, 1);
    switch (key) {
    case kbUp:
        focusItemNum(focused - 1);
        break;
    case kbDown:
        focusItemNum(focused + 1);
        break;
    case kbLeft:
        if (numCols == 1)
            return false;
        focusItemNum(focused - rows);
        break;
    case kbRight:
        if (numCols == 1)
            return false;
        focusItemNum(focused + rows);
        break;
    case kbPgUp:
        focusItemNum(focused - page);
        break;
    case kbPgDn:
        focusItemNum(focused + page);
        break;
    case kbHome:
        focusItemNum(topItem);
        break;
    case kbEnd:
        focusItemNum(topItem + visibleItems() - 1);
        break;
    case kbCtrlPgUp:
    case kbCtrlHome:
        focusItemNum(0);
        break;
    case kbCtrlPgDn:
    case kbCtrlEnd:
        focusItemNum(range - 1);
        break;
    case ' ':
        if (range > 0)
            selectItem(focused);
        break;
    default:
        return false;
    }
    return true;
}

void TListViewer::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    case evMouseDown: {
        if (event.mouse.eventFlags & meDoubleClick) {
            int item = itemAt(makeLocal(event.mouse.where));
            if (item < range) {
                focusItemNum(item);
                selectItem(focused);
            }
            clearEvent(event);
            break;
        }
        do {
            TPoint local = makeLocal(event.mouse.where);
            // Above or below the view each event moves the focus one item, and evMouseAuto lets
            // the steps go on while the button is held.
            if (local.y < 0)
                focusItemNum(focused - 1);
            else if (local.y >= size.y)
                focusItemNum(focused + 1);
            else if (local.x >= 0 && local.x < size.x && itemAt(local) < range)
                focusItemNum(itemAt(local));
        } while (mouseEvent(event, evMouseMove | evMouseAuto));
        clearEvent(event);
        break;
    }
    case evMouseWheel:
        focusItemNum(focused + (event.mouse.wheel == mwUp ? -size.y : size.y));
        clearEvent(event);
        break;
    case evKeyDown:
        if (handleKey(event.keyDown.keyCode))
            clearEvent(event);
        break;
    case evBroadcast:
        // A list without a bar holds null there, so a null infoPtr would match it and be
        // dereferenced below.
        if (event.message.command == cmScrollBarChanged && event.message.infoPtr &&
            (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar)) {
            auto* bar = static_cast<TScrollBar*>(event.message.infoPtr);
            if (bar->value != focused)
                focusItemNum(bar->value);
        } else if (event.message.command == cmScrollBarClicked && event.message.infoPtr &&
                   (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar)) {
            select();
        }
        break;
    }
}

void TListViewer::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfSelected | sfActive | sfFocused))
        drawView();
}

void TListViewer::changeBounds(const TRect& bounds) {
    TView::changeBounds(bounds);
    // A smaller height can push the focused item out of view; focusing it again corrects topItem
    // and the bars' page steps.
    focusItem(focused);
}
