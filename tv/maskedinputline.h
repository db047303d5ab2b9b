#ifndef TV_MASKEDINPUTLINE_H
#define TV_MASKEDINPUTLINE_H

#include "tv/inputline.h"

// An input line for secrets: it edits like any other but shows one '*' per
// character, so neither the text nor the width of its characters shows.
// Word moves jump to the ends, since stopping at spaces would tell where the
// words are. The text is wiped from memory when the line goes.
class TMaskedInputLine : public TInputLine {
public:
    TMaskedInputLine(const TRect& bounds, int aMaxLen) : TInputLine(bounds, aMaxLen) {}
    ~TMaskedInputLine() override;

protected:
    char32_t shownChar(char32_t) const override { return U'*'; }
    bool revealsWords() const override { return false; }
};

#endif
