#ifndef TV_DRAWBUF_H
#define TV_DRAWBUF_H

#include "tv/screen.h"
#include <string>
#include <string_view>

const int maxViewWidth = 512;

// A row of cells that a view composes before writing it with writeLine or
// writeBuf. Text is UTF-8; a double-width character takes two cells.
class TDrawBuffer {
public:
    TDrawBuffer();

    void moveChar(int indent, char32_t c, uchar attr, int count);
    // Writes text and returns the number of cells it took.
    int moveStr(int indent, std::string_view str, uchar attr, int maxWidth = maxViewWidth);
    // As moveStr, but "~" toggles between the low byte of attrs (normal)
    // and its high byte (the hot-key letter).
    int moveCStr(int indent, std::string_view str, ushort attrs, int maxWidth = maxViewWidth);
    void moveBuf(int indent, const TScreenCell* source, int count);
    void putAttribute(int indent, uchar attr);
    void putChar(int indent, char32_t c);

    const TScreenCell* data() const { return cells; }
    TScreenCell& operator[](int i) { return cells[i]; }

private:
    // Not initialised cell by cell, which took longer than the drawing of
    // most rows: the constructor copies a blank row in one go.
    union {
        TScreenCell cells[maxViewWidth];
    };
};

// UTF-8 helpers used by the drawing code and the text controls.
namespace utf8 {
// Decodes the character at s[i] and advances i; invalid bytes decode as
// U+FFFD one byte at a time.
char32_t decode(std::string_view s, size_t& i);
void append(std::string& out, char32_t c);
// Cells taken by a character (0 for combining marks, 2 for wide ones).
int charWidth(char32_t c);
// Cells taken by a string.
int width(std::string_view s);
// Length in bytes of the character starting at s[i] (1 for invalid bytes).
size_t charLength(std::string_view s, size_t i);
// Start of the character before position i.
size_t prevChar(std::string_view s, size_t i);
} // namespace utf8

// The length of a "~"-marked text without its tildes, in cells.
int cstrLen(std::string_view s);
// The hot-key letter of a "~"-marked text, upper case, 0 if none.
char hotKey(std::string_view s);

#endif
