/*
 * Turns text into CRLF form piece by piece. The held-back CRs and the byte count of an unfinished
 * line stay in the object between calls, so a line may straddle two blocks.
 */
#include "engine/backend/gnupg1/canonicaltext.h"

#include <cstring>

namespace pgpengine {

bool CanonicalText::add(const char* data, size_t size, std::string& out) {
    while (size > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(data, '\n', size));
        const size_t part = lf ? static_cast<size_t>(lf - data) : size;
        lineBytes_ += part + (lf ? 1 : 0);
        if (lineBytes_ > kLongestLine)
            return false;
        size_t kept = part;
        while (kept > 0 && data[kept - 1] == '\r')
            --kept;
        if (kept > 0) {
            // The CRs held back were inside the line after all.
            out.append(heldCrs_, '\r');
            heldCrs_ = 0;
            out.append(data, kept);
        }
        // After a block "a\r" one CR is held: a following "\n" drops it, a following "b" writes it
        // out first.
        heldCrs_ += part - kept;
        if (!lf)
            break;
        out += "\r\n";
        heldCrs_ = 0;
        lineBytes_ = 0;
        data += part + 1;
        size -= part + 1;
    }
    return true;
}

} // namespace pgpengine
