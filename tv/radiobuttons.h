#ifndef TV_RADIOBUTTONS_H
#define TV_RADIOBUTTONS_H

#include "tv/cluster.h"

// Items of which exactly one is chosen: " ( ) Text", " (•) Text". The value
// is the index of the chosen item; the arrows move and choose at once.
class TRadioButtons : public TCluster {
public:
    TRadioButtons(const TRect& bounds, TSItem* aStrings) : TCluster(bounds, aStrings) {}

    void draw() override;
    Boolean mark(int item) override;
    void press(int item) override;
    void movedTo(int item) override;
    void setData(void* rec) override;
};

#endif
