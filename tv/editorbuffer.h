#ifndef TV_EDITORBUFFER_H
#define TV_EDITORBUFFER_H

#include <string>
#include <string_view>
#include <vector>

// The text of an editor: a gap buffer of fixed capacity. Positions are byte
// offsets into the text (the gap is invisible to callers). Lines end in LF
// or CR LF; a CR LF pair is one line end, and no position ever lies inside
// it. A CR on its own is an ordinary character.
class TEditorBuffer {
public:
    explicit TEditorBuffer(unsigned capacity);

    unsigned length() const { return unsigned(data.size()) - gapLen; }
    unsigned capacity() const { return unsigned(data.size()); }
    char at(unsigned pos) const { return pos < gapStart ? data[pos] : data[pos + gapLen]; }

    // Replaces the whole text; false (and nothing changed) when it does not
    // fit.
    bool assign(std::string_view text);
    // False (and nothing changed) when the text would not fit.
    bool insert(unsigned pos, std::string_view text);
    void erase(unsigned pos, unsigned count);
    std::string text(unsigned pos, unsigned count) const;
    std::string text() const { return text(0, length()); }
    // The text as two contiguous parts, before and after the gap, for
    // writing it out without a copy.
    std::string_view firstPart() const { return {data.data(), gapStart}; }
    std::string_view secondPart() const {
        return {data.data() + gapStart + gapLen, data.size() - gapStart - gapLen};
    }

    // Lines.
    unsigned lineStart(unsigned pos) const;
    // Where the line holding pos ends: at its CR LF or LF, or at the end.
    unsigned lineEnd(unsigned pos) const;
    // The start of the next line, or length() on the last line.
    unsigned nextLine(unsigned pos) const;
    // The start of the line before the one holding pos (0 on the first).
    unsigned prevLine(unsigned pos) const;
    // Number of line ends in [from, to).
    unsigned countLines(unsigned from, unsigned to) const;
    // The first position of a line end at or after pos, length() if none.
    unsigned findLineEnd(unsigned pos) const;

    // Characters: one UTF-8 sequence, an invalid byte, or a CR LF pair.
    unsigned nextChar(unsigned pos) const;
    unsigned prevChar(unsigned pos) const;
    // Decodes the character at pos (CR LF and LF give U'\n'); len gets its
    // length in bytes.
    char32_t charAt(unsigned pos, unsigned& len) const;
    bool isLineEndAt(unsigned pos) const;
    // pos moved back off the middle of a CR LF pair.
    unsigned snap(unsigned pos) const;

private:
    std::vector<char> data;
    unsigned gapStart = 0, gapLen;

    void moveGap(unsigned pos);
    // Offset into data of text position pos.
    unsigned raw(unsigned pos) const { return pos < gapStart ? pos : pos + gapLen; }
};

#endif
