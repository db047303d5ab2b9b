#include "tv/editwindow.h"
#include "tv/fileeditor.h"
#include "tv/frame.h"
#include "tv/indicator.h"
#include "tv/scrollbar.h"

TEditWindow::TEditWindow(const TRect& bounds, const char* fileName, int aNumber)
    : TWindow(bounds, nullptr, short(aNumber)) {
    options |= ofTileable;
    TScrollBar* hScrollBar = new TScrollBar(TRect(18, size.y - 1, size.x - 2, size.y));
    hScrollBar->hide();
    insert(hScrollBar);
    TScrollBar* vScrollBar = new TScrollBar(TRect(size.x - 1, 1, size.x, size.y - 1));
    vScrollBar->hide();
    insert(vScrollBar);
    TIndicator* indicator = new TIndicator(TRect(2, size.y - 1, 16, size.y));
    indicator->hide();
    insert(indicator);
    TRect r = getExtent();
    r.grow(-1, -1);
    editor = new TFileEditor(r, hScrollBar, vScrollBar, indicator, fileName);
    insert(editor);
}

void TEditWindow::close() {
    if (editor->isClipboard())
        hide();
    else
        TWindow::close();
}

const char* TEditWindow::getTitle(short) {
    if (editor->isClipboard())
        return "Clipboard";
    if (editor->fileName[0] == 0)
        return "Untitled";
    return editor->fileName;
}

void TEditWindow::handleEvent(TEvent& event) {
    TWindow::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmUpdateTitle) {
        if (frame)
            frame->drawView();
        clearEvent(event);
    }
}

void TEditWindow::sizeLimits(TPoint& min, TPoint& max) {
    TWindow::sizeLimits(min, max);
    // Room for the indicator and a little of the horizontal bar.
    min.x = 23;
}
