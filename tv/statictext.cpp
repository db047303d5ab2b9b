#include "tv/statictext.h"

namespace {
const uchar textAttr = 0x70;
const char centreMark = 3;

// Wraps one paragraph (a text without "\n") greedily at spaces. Spaces at
// the start of the paragraph are kept, spaces at a break are dropped, and a
// word wider than the line is cut between characters.
class ParagraphWrapper {
public:
    ParagraphWrapper(int width, bool centred, std::vector<TStaticText::Line>& out)
        : width(width), centred(centred), out(out) {}

    void run(std::string_view para) {
        size_t i = 0;
        while (i < para.size()) {
            const bool spaces = para[i] == ' ';
            size_t j = i;
            while (j < para.size() && (para[j] == ' ') == spaces)
                j++;
            if (spaces)
                addSpaces(para.substr(i, j - i));
            else
                addWord(para.substr(i, j - i));
            i = j;
        }
        if (!line.empty() || out.size() == firstLine)
            emit();
    }

private:
    int width;
    bool centred;
    std::vector<TStaticText::Line>& out;
    const size_t firstLine = out.size();
    std::string line, pending;
    bool wrapped = false;

    void addSpaces(std::string_view s) {
        if (line.empty() && wrapped)
            return;
        pending = std::string(s);
    }

    void addWord(std::string_view word) {
        const int needed = utf8::width(line) + utf8::width(pending) + utf8::width(word);
        if (needed <= width) {
            line += pending;
            line += word;
            pending.clear();
            return;
        }
        if (!line.empty())
            emit();
        pending.clear();
        while (utf8::width(word) > width) {
            const size_t cut = fittingPrefix(word);
            line = std::string(word.substr(0, cut));
            emit();
            word.remove_prefix(cut);
        }
        line = std::string(word);
    }

    // The longest start of word that fits in a line, at least one character
    // so that a too narrow view still makes progress.
    size_t fittingPrefix(std::string_view word) const {
        size_t i = 0;
        int cells = 0;
        while (i < word.size()) {
            size_t next = i;
            const int w = utf8::charWidth(utf8::decode(word, next));
            if (cells + w > width && i > 0)
                break;
            cells += w;
            i = next;
        }
        return i;
    }

    void emit() {
        const int cells = utf8::width(line);
        const int indent = centred ? std::max(0, (width - cells) / 2) : 0;
        out.push_back({line, indent});
        line.clear();
        wrapped = true;
    }
};
} // namespace

TStaticText::TStaticText(const TRect& bounds, const char* aText)
    : TView(bounds), text(aText ? aText : "") {}

void TStaticText::getText(std::string& s) {
    s = text;
}

std::vector<TStaticText::Line> TStaticText::wrap(std::string_view text, int width) {
    std::vector<Line> lines;
    if (width <= 0)
        return lines;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view para = text.substr(p, end - p);
        if (!para.empty() && para.back() == '\r')
            para.remove_suffix(1);
        const bool centred = !para.empty() && para.front() == centreMark;
        if (centred)
            para.remove_prefix(1);
        ParagraphWrapper(width, centred, lines).run(para);
        p = end + 1;
    }
    return lines;
}

void TStaticText::draw() {
    std::string s;
    getText(s);
    const std::vector<Line> lines = wrap(s, size.x);
    TDrawBuffer b;
    for (int y = 0; y < size.y; y++) {
        b.moveChar(0, U' ', textAttr, size.x);
        if (y < int(lines.size()))
            b.moveStr(lines[y].indent, lines[y].text, textAttr, size.x - lines[y].indent);
        writeLine(0, y, size.x, 1, b);
    }
}
