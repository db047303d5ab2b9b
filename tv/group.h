#ifndef TV_GROUP_H
#define TV_GROUP_H

#include "tv/view.h"
#include <functional>
#include <vector>

// A view made of subviews. Insertion order is Z-order (the last inserted on
// top), Tab order and the order of data exchange.
class TGroup : public TView {
public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;
    void shutDown() override;

    std::vector<TView*> subviews;
    TView* current = nullptr;
    phaseType phase = phFocused;
    ushort endState = 0;

    void insert(TView* p);
    void insertBefore(TView* p, TView* target);
    void remove(TView* p);
    TView* first() const { return subviews.empty() ? nullptr : subviews.front(); }
    TView* last() const { return subviews.empty() ? nullptr : subviews.back(); }
    int indexOf(const TView* p) const;
    void forEach(const std::function<void(TView*)>& action);
    TView* firstThat(const std::function<bool(TView*)>& test);

    // The subviews from the bottom up, each with its shadow. Final: the
    // screen's update draws the views in front of a view by going on with
    // the subviews of its owners, which is right only when a group draws
    // nothing but its subviews.
    void draw() final;
    // The visible subviews from the index from to the top that reach into
    // the area being drawn, each followed by its shadow.
    void drawSubviews(size_t from = 0);
    void redraw();

    void handleEvent(TEvent& event) override;
    void changeBounds(const TRect& bounds) override;
    void setState(ushort aState, Boolean enable) override;

    void setCurrent(TView* p, selectMode mode);
    void resetCurrent();
    void selectNext(Boolean forwards);
    Boolean focusNext(Boolean forwards);
    TView* findNext(Boolean forwards);

    ushort execView(TView* p);
    ushort execute() override;
    void endModal(ushort command) override;
    virtual void eventError(TEvent& event);

    Boolean valid(ushort command) override;
    ushort dataSize() override;
    void getData(void* rec) override;
    void setData(void* rec) override;
    ushort getHelpCtx() override;

    // Classic callers bracket changes with these to batch their redraws;
    // every change here is already drawn at the next repaint only.
    void lock() {}
    void unlock() {}

protected:
    // Destroys every subview, top first, without the group's own shutDown.
    void destroySubviews();

private:
    void focusView(TView* p, Boolean enable);
    void selectView(TView* p, Boolean enable);
    void routeFocused(TEvent& event);
    void routePositional(TEvent& event);
    void drawShadow(TView* p);
};

// The cells a view writes when drawn with its shadow, in its owner's
// coordinates: its bounds and, with sfShadow, two columns to the right and
// a row below.
TRect reachOf(const TView* v);

#endif
