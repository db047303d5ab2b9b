#ifndef TV_LISTVIEWER_H
#define TV_LISTVIEWER_H

#include "tv/view.h"
#include <string>

class TScrollBar;

// A list of range items in one or more columns, one item focused. Items
// fill the columns top to bottom; with more than one column the list
// scrolls a column at a time. The scroll bar follows the focused item.
class TListViewer : public TView {
public:
    TListViewer(const TRect& bounds, ushort aNumCols, TScrollBar* aHScrollBar,
                TScrollBar* aVScrollBar);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    void changeBounds(const TRect& bounds) override;

    virtual std::string getText(int item) = 0;
    virtual void focusItem(int item);
    // Space or a double click: the focused item is chosen.
    virtual void selectItem(int item);
    void focusItemNum(int item);
    void setRange(int aRange);

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    int numCols;
    int topItem = 0, focused = 0, range = 0;

protected:
    int visibleItems() const { return size.y * numCols; }
    int itemAt(TPoint local) const;

private:
    void updateScrollBar();
    bool handleKey(ushort key);
};

#endif
