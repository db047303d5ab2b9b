#include "tv/maskedinputline.h"

#include <algorithm>

TMaskedInputLine::TMaskedInputLine(const TRect& bounds, int aMaxLen)
    : TInputLine(bounds, aMaxLen), text(size_t(std::max(aMaxLen, 1))) {
    // Nothing was typed into the line's own storage yet: from here on the
    // text goes to the locked buffer, which wipes itself when the line goes.
    data = text.data();
}
