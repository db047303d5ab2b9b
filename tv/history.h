#ifndef TV_HISTORY_H
#define TV_HISTORY_H

#include "tv/listviewer.h"
#include "tv/window.h"
#include <string>
#include <vector>

class TInputLine;

// The icon at the right of an input line that opens the list of what was
// entered there before (a click, or Down while the line has the focus).
// On the cmRecordHistory broadcast it keeps the line's text under its id.
class THistory : public TView {
public:
    THistory(const TRect& bounds, TInputLine* aLink, uchar aHistoryId);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void shutDown() override;

    TInputLine* link;
    uchar historyId;

private:
    void openList();
};

// The list inside the history window.
class THistoryViewer : public TListViewer {
public:
    THistoryViewer(const TRect& bounds, TScrollBar* aVScrollBar, std::vector<std::string> items);

    std::string getText(int item) override;
    void selectItem(int item) override;
    void handleEvent(TEvent& event) override;

    std::vector<std::string> items;
};

// The small window that shows a history list; it ends with cmOK when an
// entry is chosen, cmCancel on Esc or a click outside it.
class THistoryWindow : public TWindow {
public:
    THistoryWindow(const TRect& bounds, std::vector<std::string> items);

    void handleEvent(TEvent& event) override;
    std::string selection() const;

    THistoryViewer* viewer;
};

#endif
