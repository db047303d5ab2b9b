#include "tv/checkboxes.h"

void TCheckBoxes::draw() {
    drawBox(" [ ] ", U'X');
}

// A 16-bit word holds sixteen boxes; items beyond are never marked.
Boolean TCheckBoxes::mark(int item) {
    return item >= 0 && item < 16 && (value & (1u << item));
}

void TCheckBoxes::press(int item) {
    if (item >= 0 && item < 16)
        value = ushort(value ^ (1u << item));
}
