#include "tv/history.h"
#include "tv/frame.h"
#include "tv/historylist.h"
#include "tv/inputline.h"
#include "tv/scrollbar.h"
#include <cstring>

namespace {
const uchar iconAttr = 0x72, arrowAttr = 0x20;
const int listRows = 7;
} // namespace

THistory::THistory(const TRect& bounds, TInputLine* aLink, uchar aHistoryId)
    : TView(bounds), link(aLink), historyId(aHistoryId) {
    options |= ofPostProcess;
    eventMask |= evBroadcast;
}

void THistory::draw() {
    TDrawBuffer b;
    b.moveStr(0, "▐", iconAttr);
    b.moveStr(1, "↓", arrowAttr);
    b.moveStr(2, "▌", iconAttr);
    writeLine(0, 0, size.x, size.y, b);
}

void THistory::shutDown() {
    link = nullptr;
    TView::shutDown();
}

void THistory::openList() {
    if (!link || !owner || !link->focus())
        return;
    const std::vector<std::string>& items = historyList(historyId);
    if (items.empty())
        return;
    TRect r = link->getBounds();
    r.a.x -= 1;
    r.b.x = origin.x + size.x + 1;
    r.a.y -= 1;
    r.b.y = r.a.y + listRows + 2;
    TRect limits = owner->getExtent();
    limits.grow(-1, -1);
    r.intersect(limits);
    auto* window = new THistoryWindow(r, items);
    ushort result = owner->execView(window);
    if (result == cmOK) {
        std::string chosen = window->selection();
        size_t n = std::min<size_t>(chosen.size(), size_t(link->maxLen));
        std::memcpy(link->data, chosen.data(), n);
        link->data[n] = 0;
        link->selectAll(True);
        link->drawView();
    }
    TObject::destroy(window);
}

void THistory::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseDown) {
        openList();
        clearEvent(event);
    } else if (event.what == evKeyDown && event.keyDown.keyCode == kbDown && link &&
               (link->state & sfFocused)) {
        openList();
        clearEvent(event);
    } else if (event.what == evBroadcast && link && event.message.command == cmRecordHistory) {
        historyAdd(historyId, link->data);
    }
}

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* aVScrollBar,
                               std::vector<std::string> aItems)
    : TListViewer(bounds, 1, nullptr, aVScrollBar), items(std::move(aItems)) {
    setRange(int(items.size()));
}

std::string THistoryViewer::getText(int item) {
    return items[size_t(item)];
}

void THistoryViewer::selectItem(int) {
    endModal(cmOK);
}

void THistoryViewer::handleEvent(TEvent& event) {
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEnter) {
        endModal(cmOK);
        clearEvent(event);
        return;
    }
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEsc) {
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    TListViewer::handleEvent(event);
}

THistoryWindow::THistoryWindow(const TRect& bounds, std::vector<std::string> items)
    : TWindow(bounds, nullptr, wnNoNumber) {
    flags = wfClose;
    palette = wpCyanWindow;
    state &= ~sfShadow;
    TRect r = getExtent();
    TScrollBar* bar = new TScrollBar(TRect(r.b.x - 1, 1, r.b.x, r.b.y - 1));
    insert(bar);
    r.grow(-1, -1);
    viewer = new THistoryViewer(r, bar, std::move(items));
    insert(viewer);
}

void THistoryWindow::handleEvent(TEvent& event) {
    // A click outside the window closes it.
    if (event.what == evMouseDown && !containsMouse(event)) {
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    if (event.what == evCommand && event.message.command == cmClose) {
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    TWindow::handleEvent(event);
}

std::string THistoryWindow::selection() const {
    if (viewer->range == 0)
        return {};
    return viewer->items[size_t(viewer->focused)];
}
