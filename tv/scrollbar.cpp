#include "tv/scrollbar.h"
#include "tv/group.h"
#include <algorithm>

namespace {
const uchar scrollBarAttr = 0x31;
} // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
    growMode =
        vertical() ? (gfGrowLoX | gfGrowHiX | gfGrowHiY) : (gfGrowLoY | gfGrowHiX | gfGrowHiY);
    eventMask |= evMouseWheel;
}

int TScrollBar::thumbPos() const {
    int range = maxVal - minVal;
    if (range <= 0)
        return 1;
    int track = std::max(length() - 3, 0);
    return int((long(value - minVal) * track + range / 2) / range) + 1;
}

int TScrollBar::valueAt(int pos) const {
    int track = std::max(length() - 3, 1);
    long range = maxVal - minVal;
    return minVal + int((long(pos - 1) * range + track / 2) / track);
}

void TScrollBar::draw() {
    int len = length();
    if (len <= 0)
        return;
    TDrawBuffer b;
    b.moveChar(0, U'▒', scrollBarAttr, len);
    b.putChar(0, vertical() ? U'▲' : U'◄');
    if (len > 1)
        b.putChar(len - 1, vertical() ? U'▼' : U'►');
    if (len > 2)
        b.putChar(std::min(thumbPos(), len - 2), U'■');
    if (vertical()) {
        writeBuf(0, 0, 1, len, b);
    } else {
        writeLine(0, 0, len, 1, b);
    }
}

void TScrollBar::setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep) {
    aMax = std::max(aMax, aMin);
    aValue = std::clamp(aValue, aMin, aMax);
    bool changed = aValue != value;
    if (changed || aMin != minVal || aMax != maxVal)
        drawView();
    value = aValue;
    minVal = aMin;
    maxVal = aMax;
    pgStep = aPgStep;
    arStep = aArStep;
    if (changed)
        message(owner, evBroadcast, cmScrollBarChanged, this);
}

void TScrollBar::setRange(int aMin, int aMax) {
    setParams(value, aMin, aMax, pgStep, arStep);
}

void TScrollBar::setStep(int aPgStep, int aArStep) {
    setParams(value, minVal, maxVal, aPgStep, aArStep);
}

void TScrollBar::setValue(int aValue) {
    setParams(aValue, minVal, maxVal, pgStep, arStep);
}

// part: the cell clicked along the bar.
void TScrollBar::scrollStep(int part) {
    int len = length();
    if (part <= 0)
        setValue(value - arStep);
    else if (part >= len - 1)
        setValue(value + arStep);
    else if (part < thumbPos())
        setValue(value - pgStep);
    else if (part > thumbPos())
        setValue(value + pgStep);
}

void TScrollBar::dragThumb(TEvent& event) {
    do {
        TPoint p = makeLocal(event.mouse.where);
        int along = vertical() ? p.y : p.x;
        setValue(valueAt(std::clamp(along, 1, std::max(length() - 2, 1))));
    } while (mouseEvent(event, evMouseMove));
}

void TScrollBar::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseWheel) {
        int steps = 3 * arStep;
        setValue(event.mouse.wheel == mwUp ? value - steps : value + steps);
        clearEvent(event);
        return;
    }
    if (event.what != evMouseDown)
        return;
    message(owner, evBroadcast, cmScrollBarClicked, this);
    TPoint p = makeLocal(event.mouse.where);
    int part = vertical() ? p.y : p.x;
    if (part == thumbPos() && part > 0 && part < length() - 1) {
        dragThumb(event);
    } else {
        // Held down, the step repeats with the mouse's auto events.
        do {
            scrollStep(part);
        } while (mouseEvent(event, evMouseAuto));
    }
    clearEvent(event);
}
