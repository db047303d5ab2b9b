#ifndef TV_DRAWREGION_H
#define TV_DRAWREGION_H

#include "tv/objects.h"
#include <vector>

// Where an update of the screen is drawing. Views write cells only while an
// update draws and only inside its area (screen coordinates), so that a part
// of the screen can be drawn again on its own: the cells written there are
// the ones a full redraw would write, in the same order.
//
// While one view is drawn alone, the region also keeps which cells of the
// area that view wrote: a view that wrote every cell of its area hides all
// that lies under it, which then need not be drawn.
class TDrawRegion {
public:
    static bool drawing() { return drawing_; }
    static const TRect& area() { return area_; }

    // Draws into area (within the screen) while it lasts.
    class Drawing {
    public:
        explicit Drawing(const TRect& area) { begin(area); }
        ~Drawing() { end(); }
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;
    };

    // Keeps, from now until covered() is asked, which cells are written.
    static void trackCoverage();
    // Notes that row y, columns [from, to) of the area were written.
    static void cover(int y, int from, int to) {
        if (tracking)
            coverRow(y, from, to);
    }
    // Whether every cell of the area was written since trackCoverage();
    // stops keeping track.
    static bool covered();

private:
    static void begin(const TRect& area);
    static void end();
    static void coverRow(int y, int from, int to);

    static bool drawing_;
    static TRect area_;
    static bool tracking;
    // A row written in pieces that did not touch: taken as not covered
    // (it seldom happens, and then the area is drawn from the bottom).
    static bool broken;
    // Per row of the area, the columns written so far: [from, to).
    static std::vector<int> rowFrom, rowTo;
};

#endif
