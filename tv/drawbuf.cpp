#include "tv/drawbuf.h"
#include <array>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace utf8 {

char32_t decode(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = c >= 0xf0 && c < 0xf8 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (c >= 0xf8)
        len = 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return U'\uFFFD';
    }
    char32_t cp = c & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xc0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms and surrogates are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
        ++i;
        return U'\uFFFD';
    }
    i += len;
    return cp;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

int charWidth(char32_t c) {
    if (c < 0x7f)
        return c < 0x20 ? 1 : 1;
    int w = ::wcwidth(static_cast<wchar_t>(c));
    if (w < 0)
        return 1; // shown as a replacement cell
    return w;
}

int width(std::string_view s) {
    int w = 0;
    for (size_t i = 0; i < s.size();)
        w += charWidth(decode(s, i));
    return w;
}

size_t charLength(std::string_view s, size_t i) {
    size_t j = i;
    decode(s, j);
    return j - i;
}

size_t prevChar(std::string_view s, size_t i) {
    if (i == 0)
        return 0;
    // Step back over continuation bytes, at most three, then make sure
    // the sequence found really ends at i.
    size_t start = i - 1;
    int steps = 0;
    while (start > 0 && steps < 3 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80) {
        --start;
        ++steps;
    }
    size_t j = start;
    decode(s, j);
    return j == i ? start : i - 1;
}

} // namespace utf8

namespace {
static_assert(std::is_trivially_copyable_v<TScreenCell>);
// Constant-initialised: there before any constructor runs.
constexpr std::array<TScreenCell, maxViewWidth> blankRow{};
} // namespace

TDrawBuffer::TDrawBuffer() {
    std::memcpy(static_cast<void*>(cells), blankRow.data(), sizeof cells);
}

void TDrawBuffer::moveChar(int indent, char32_t c, uchar attr, int count) {
    for (int i = indent; i < indent + count && i < maxViewWidth; ++i) {
        if (i < 0)
            continue;
        if (c != 0)
            cells[i].ch = c;
        if (attr != 0)
            cells[i].attr = attr;
    }
}

int TDrawBuffer::moveStr(int indent, std::string_view str, uchar attr, int maxWidth) {
    int x = indent;
    int limit = std::min(maxViewWidth, indent + maxWidth);
    for (size_t i = 0; i < str.size() && x < limit;) {
        char32_t c = utf8::decode(str, i);
        int w = utf8::charWidth(c);
        if (w == 0)
            continue; // combining marks are not drawn on their own
        if (c < 0x20)
            c = U' ';
        if (x + w > limit)
            break;
        cells[x].ch = c;
        if (attr != 0)
            cells[x].attr = attr;
        if (w == 2) {
            cells[x + 1].ch = 0;
            if (attr != 0)
                cells[x + 1].attr = attr;
        }
        x += w;
    }
    return x - indent;
}

int TDrawBuffer::moveCStr(int indent, std::string_view str, ushort attrs, int maxWidth) {
    int x = indent;
    bool hot = false;
    size_t start = 0;
    for (size_t i = 0; i <= str.size(); ++i) {
        if (i == str.size() || str[i] == '~') {
            uchar attr = static_cast<uchar>(hot ? attrs >> 8 : attrs & 0xff);
            x += moveStr(x, str.substr(start, i - start), attr, maxWidth - (x - indent));
            hot = !hot;
            start = i + 1;
        }
    }
    return x - indent;
}

void TDrawBuffer::moveBuf(int indent, const TScreenCell* source, int count) {
    for (int i = 0; i < count && indent + i < maxViewWidth; ++i)
        cells[indent + i] = source[i];
}

void TDrawBuffer::putAttribute(int indent, uchar attr) {
    if (indent >= 0 && indent < maxViewWidth)
        cells[indent].attr = attr;
}

void TDrawBuffer::putChar(int indent, char32_t c) {
    if (indent >= 0 && indent < maxViewWidth)
        cells[indent].ch = c;
}

int cstrLen(std::string_view s) {
    std::string plain;
    for (char c : s)
        if (c != '~')
            plain += c;
    return utf8::width(plain);
}

char hotKey(std::string_view s) {
    size_t p = s.find('~');
    if (p == std::string_view::npos || p + 1 >= s.size())
        return 0;
    unsigned char c = static_cast<unsigned char>(s[p + 1]);
    if (c >= 0x80)
        return 0;
    return static_cast<char>(std::toupper(c));
}
