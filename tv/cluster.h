#ifndef TV_CLUSTER_H
#define TV_CLUSTER_H

#include "tv/sitem.h"
#include "tv/view.h"
#include <string>
#include <vector>

// A block of items with a marker each, laid out in columns as high as the
// view. The arrows move between items and wrap, space presses the focused
// item, an item's hot key presses it (Alt+letter anywhere, the plain letter
// while the cluster has the focus or in post-process), and so does a click.
// It exchanges one 16-bit word with a record.
class TCluster : public TView {
public:
    TCluster(const TRect& bounds, TSItem* aStrings);

    void handleEvent(TEvent& event) override;
    ushort dataSize() override;
    void getData(void* rec) override;
    void setData(void* rec) override;

    virtual Boolean mark(int item) = 0;
    virtual void press(int item) = 0;
    virtual void movedTo(int item);

    ushort value = 0;
    int sel = 0;
    std::vector<std::string> strings;

protected:
    // Draws every item as icon (" [ ] ") with marker in its middle.
    void drawBox(const char* icon, char32_t marker);

private:
    int column(int item) const;
    int row(int item) const;
    int findSel(TPoint p) const;
    void moveSel(ushort key);
    bool pressHotKey(const TEvent& event);
    void trackMouse(TEvent& event);
    int count() const { return int(strings.size()); }
};

#endif
