#ifndef TV_SCROLLBAR_H
#define TV_SCROLLBAR_H

#include "tv/view.h"

// A vertical bar (one column wide) or a horizontal one (one row high) with
// arrows at its ends and a thumb that shows value within [minVal, maxVal].
// A change of value is broadcast to the owner as cmScrollBarChanged with
// the bar as infoPtr.
class TScrollBar : public TView {
public:
    explicit TScrollBar(const TRect& bounds);

    void draw() override;
    void handleEvent(TEvent& event) override;

    void setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep);
    void setRange(int aMin, int aMax);
    void setStep(int aPgStep, int aArStep);
    void setValue(int aValue);

    int value = 0, minVal = 0, maxVal = 0, pgStep = 1, arStep = 1;

private:
    bool vertical() const { return size.x == 1; }
    int length() const { return vertical() ? size.y : size.x; }
    // Position of the thumb along the bar, between 1 and length() - 2.
    int thumbPos() const;
    int valueAt(int pos) const;
    void scrollStep(int part);
    void dragThumb(TEvent& event);
};

#endif
