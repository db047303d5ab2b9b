#ifndef TV_SCREENUPDATE_H
#define TV_SCREENUPDATE_H

#include "tv/objects.h"
#include <vector>

class TGroup;
class TView;

// One update of the screen buffer after views asked with drawView(). It
// leaves the buffer as a full redraw of the view tree would: each view that
// asked is drawn, and after it the views in front of it (of its owner and of
// every owner above) that reach into it, with their shadows, all clipped to
// the view's visible rectangle.
//
// That holds when the view writes every cell of its rectangle, which is what
// is under it then does not show: the update keeps track, and when the view
// left a cell unwritten it draws the rectangle again from the bottom. And it
// holds while the layout stays: the views in the tree, their order, their
// places on the screen, whether they are visible and cast shadows. The update
// keeps the layout it drew and draws everything when it changed (a view
// inserted, removed, moved, resized, shown, hidden or brought to the front,
// the screen resized). A view whose state flags changed is drawn as though
// it had asked.
class TScreenUpdate {
public:
    explicit TScreenUpdate(TGroup& root);

    // Draws what changed since the last update into TScreen::buffer.
    void run();

    // How the updates went, for tests and measurements.
    struct Counts {
        unsigned whole = 0;      // everything drawn
        unsigned partial = 0;    // only views that asked
        unsigned views = 0;      // views drawn on their own
        unsigned fromBottom = 0; // of which their rectangle drawn again from the bottom
    };
    static Counts counts;
    // With it, every update that drew less than everything is checked
    // against a full redraw of the same state; a cell that differs throws
    // std::logic_error naming it. Used by the tests' headless screen.
    static bool checked;

private:
    // A view of the tree in drawing order (parents before their subviews).
    struct Placed {
        TView* view;
        TRect bounds;  // on the screen, as large as the view is
        TRect visible; // bounds within its owners and the screen
        ushort state;
        int depth;
        size_t end; // the index after its subviews
    };

    TGroup& root;
    std::vector<Placed> layout; // as the last update drew it
    std::vector<Placed> spare;  // the one before, its room used again
    TPoint screenSize;
    bool drawn = false;

    void place(TView* v, TPoint ownerOrigin, const TRect& ownerVisible, int depth,
               std::vector<Placed>& into) const;
    bool sameLayout(const std::vector<Placed>& now) const;
    void drawWhole();
    void drawAsked();
    void drawAlone(TView* v, const TRect& visible);
    // Draws v alone into its rectangle: whether it wrote every cell.
    bool drawCovering(TView* v, const TRect& visible);
    void drawFromBottom(const TRect& area);
    void checkAgainstWhole();
};

#endif
