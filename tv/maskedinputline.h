#ifndef TV_MASKEDINPUTLINE_H
#define TV_MASKEDINPUTLINE_H

#include "platform/lockedbuffer.h"
#include "tv/inputline.h"

// An input line for secrets: it edits like any other but shows one '*' per
// character, so neither the text nor the width of its characters shows.
// Word moves jump to the ends, since stopping at spaces would tell where the
// words are. The text lives in locked memory (never swapped out), wiped when
// the line goes.
class TMaskedInputLine : public TInputLine {
public:
    TMaskedInputLine(const TRect& bounds, int aMaxLen);

    // Whether the text's memory is locked.
    bool locked() const { return text.locked(); }

protected:
    char32_t shownChar(char32_t) const override { return U'*'; }
    bool revealsWords() const override { return false; }

private:
    LockedBuffer text; // what data points to, in place of the line's own storage
};

#endif
