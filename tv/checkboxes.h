#ifndef TV_CHECKBOXES_H
#define TV_CHECKBOXES_H

#include "tv/cluster.h"

// Items that are each on or off: " [ ] Text", " [X] Text". Bit 0 of the
// value is the first item. The arrows move without toggling; space toggles.
class TCheckBoxes : public TCluster {
public:
    TCheckBoxes(const TRect& bounds, TSItem* aStrings) : TCluster(bounds, aStrings) {}

    void draw() override;
    Boolean mark(int item) override;
    void press(int item) override;
};

#endif
