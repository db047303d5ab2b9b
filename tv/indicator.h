#ifndef TV_INDICATOR_H
#define TV_INDICATOR_H

#include "tv/view.h"

// The editor's line:column display in the bottom frame row, with a mark
// while the text is modified.
class TIndicator : public TView {
public:
    explicit TIndicator(const TRect& bounds);

    void draw() override;
    void setState(ushort aState, Boolean enable) override;
    // location is 0-based (column, line); it is shown 1-based.
    void setValue(const TPoint& aLocation, Boolean aModified);

    TPoint location;
    Boolean modified = False;
};

#endif
