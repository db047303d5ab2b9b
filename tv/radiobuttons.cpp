#include "tv/radiobuttons.h"

void TRadioButtons::draw() {
    drawBox(" ( ) ", U'\u2022');
}

Boolean TRadioButtons::mark(int item) {
    return item == value;
}

void TRadioButtons::press(int item) {
    value = ushort(item);
}

void TRadioButtons::movedTo(int item) {
    value = ushort(item);
}

// The focus follows the chosen item, so the arrows start from it.
void TRadioButtons::setData(void* rec) {
    TCluster::setData(rec);
    if (value < strings.size())
        sel = value;
}
