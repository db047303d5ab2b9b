#include "tv/editorbuffer.h"
#include "tv/drawbuf.h"
#include <algorithm>
#include <cstring>

TEditorBuffer::TEditorBuffer(unsigned capacity) : data(capacity), gapLen(capacity) {}

void TEditorBuffer::moveGap(unsigned pos) {
    if (pos < gapStart) {
        unsigned n = gapStart - pos;
        std::memmove(data.data() + pos + gapLen, data.data() + pos, n);
    } else if (pos > gapStart) {
        unsigned n = pos - gapStart;
        std::memmove(data.data() + gapStart, data.data() + gapStart + gapLen, n);
    }
    gapStart = pos;
}

bool TEditorBuffer::assign(std::string_view text) {
    if (text.size() > data.size())
        return false;
    std::memcpy(data.data(), text.data(), text.size());
    gapStart = unsigned(text.size());
    gapLen = unsigned(data.size() - text.size());
    return true;
}

bool TEditorBuffer::insert(unsigned pos, std::string_view text) {
    if (text.size() > gapLen || pos > length())
        return false;
    moveGap(pos);
    std::memcpy(data.data() + gapStart, text.data(), text.size());
    gapStart += unsigned(text.size());
    gapLen -= unsigned(text.size());
    return true;
}

void TEditorBuffer::erase(unsigned pos, unsigned count) {
    pos = std::min(pos, length());
    count = std::min(count, length() - pos);
    moveGap(pos);
    gapLen += count;
}

std::string TEditorBuffer::text(unsigned pos, unsigned count) const {
    pos = std::min(pos, length());
    count = std::min(count, length() - pos);
    std::string out;
    out.reserve(count);
    unsigned end = pos + count;
    if (pos < gapStart)
        out.append(data.data() + pos, std::min(end, gapStart) - pos);
    if (end > gapStart) {
        unsigned from = std::max(pos, gapStart);
        out.append(data.data() + from + gapLen, end - from);
    }
    return out;
}

unsigned TEditorBuffer::findLineEnd(unsigned pos) const {
    unsigned len = length();
    // Search the part before the gap, then the part after it.
    if (pos < gapStart) {
        const void* hit = std::memchr(data.data() + pos, '\n', gapStart - pos);
        if (hit)
            return unsigned(static_cast<const char*>(hit) - data.data());
        pos = gapStart;
    }
    if (pos < len) {
        const char* base = data.data() + gapLen;
        const void* hit = std::memchr(base + pos, '\n', len - pos);
        if (hit)
            return unsigned(static_cast<const char*>(hit) - base);
    }
    return len;
}

unsigned TEditorBuffer::lineStart(unsigned pos) const {
    pos = std::min(pos, length());
    if (pos > gapStart) {
        const char* base = data.data() + gapLen;
        const void* hit = ::memrchr(base + gapStart, '\n', pos - gapStart);
        if (hit)
            return unsigned(static_cast<const char*>(hit) - base) + 1;
        pos = gapStart;
    }
    const void* hit = ::memrchr(data.data(), '\n', pos);
    return hit ? unsigned(static_cast<const char*>(hit) - data.data()) + 1 : 0;
}

unsigned TEditorBuffer::lineEnd(unsigned pos) const {
    unsigned lf = findLineEnd(pos);
    if (lf < length() && lf > pos && at(lf - 1) == '\r')
        return lf - 1;
    return lf;
}

unsigned TEditorBuffer::nextLine(unsigned pos) const {
    unsigned lf = findLineEnd(pos);
    return lf < length() ? lf + 1 : lf;
}

unsigned TEditorBuffer::prevLine(unsigned pos) const {
    unsigned start = lineStart(pos);
    return start == 0 ? 0 : lineStart(start - 1);
}

unsigned TEditorBuffer::countLines(unsigned from, unsigned to) const {
    unsigned n = 0;
    to = std::min(to, length());
    for (unsigned p = from; p < to;) {
        unsigned lf = findLineEnd(p);
        if (lf >= to)
            break;
        ++n;
        p = lf + 1;
    }
    return n;
}

bool TEditorBuffer::isLineEndAt(unsigned pos) const {
    if (pos >= length())
        return false;
    char c = at(pos);
    return c == '\n' || (c == '\r' && pos + 1 < length() && at(pos + 1) == '\n');
}

unsigned TEditorBuffer::snap(unsigned pos) const {
    pos = std::min(pos, length());
    if (pos > 0 && pos < length() && at(pos) == '\n' && at(pos - 1) == '\r')
        return pos - 1;
    return pos;
}

char32_t TEditorBuffer::charAt(unsigned pos, unsigned& len) const {
    unsigned total = length();
    if (pos >= total) {
        len = 0;
        return 0;
    }
    char c = at(pos);
    if (c == '\n') {
        len = 1;
        return U'\n';
    }
    if (c == '\r' && pos + 1 < total && at(pos + 1) == '\n') {
        len = 2;
        return U'\n';
    }
    if (static_cast<unsigned char>(c) < 0x80) {
        len = 1;
        return static_cast<unsigned char>(c);
    }
    char bytes[4];
    unsigned n = std::min(4u, total - pos);
    for (unsigned i = 0; i < n; ++i)
        bytes[i] = at(pos + i);
    size_t i = 0;
    char32_t ch = utf8::decode(std::string_view(bytes, n), i);
    len = unsigned(i);
    return ch;
}

unsigned TEditorBuffer::nextChar(unsigned pos) const {
    unsigned len;
    charAt(pos, len);
    return pos + len;
}

unsigned TEditorBuffer::prevChar(unsigned pos) const {
    if (pos == 0)
        return 0;
    pos = std::min(pos, length());
    if (at(pos - 1) == '\n')
        return pos >= 2 && at(pos - 2) == '\r' ? pos - 2 : pos - 1;
    if (static_cast<unsigned char>(at(pos - 1)) < 0x80)
        return pos - 1;
    char bytes[4];
    unsigned n = std::min(4u, pos);
    for (unsigned i = 0; i < n; ++i)
        bytes[i] = at(pos - n + i);
    size_t back = utf8::prevChar(std::string_view(bytes, n), n);
    return pos - n + unsigned(back);
}
