// Text with its line ends made CRLF as GnuPG 1.4 makes them in text mode, so
// that a literal packet made here holds what 1.4's own would: each line's
// trailing CRs are dropped and CRLF put after a line that ended with LF; a
// last line without one stays without. 1.4 takes no line longer than
// kLongestLine bytes (its LF counted) and fails on one.
#pragma once

#include <cstddef>
#include <string>

namespace pgpengine {

class CanonicalText {
public:
    static constexpr size_t kLongestLine = 20477;

    // The canonical form of the next `size` bytes of the text, appended to
    // `out`; false once a line is longer than 1.4 takes.
    bool add(const char* data, size_t size, std::string& out);

private:
    size_t heldCrs_ = 0;   // CRs at the end of the line so far, dropped if the line ends
    size_t lineBytes_ = 0; // of the line so far, as read
};

} // namespace pgpengine
