#include "tv/inputline.h"
#include <algorithm>
#include <cstring>

namespace {
// Grey dialog colours.
const uchar textAttr = 0x1F, selectedAttr = 0x2F, arrowAttr = 0x1A;
const char32_t leftArrow = U'\u25C4', rightArrow = U'\u25BA';

bool isSpace(char c) {
    return c == ' ';
}

// Length of a well-formed UTF-8 sequence from its lead byte; 1 for bytes
// that cannot start one.
size_t sequenceLength(uchar lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// A record written by someone else may end inside a character; the field
// never holds half a character.
size_t withoutBrokenTail(const char* s, size_t len) {
    size_t start = len;
    for (int back = 0; back < 4 && start > 0; back++) {
        start--;
        if ((uchar(s[start]) & 0xC0) != 0x80)
            break;
    }
    if (start < len && sequenceLength(uchar(s[start])) > len - start && uchar(s[start]) >= 0xC2)
        return start;
    return len;
}
} // namespace

TInputLine::TInputLine(const TRect& bounds, int aMaxLen)
    : TView(bounds), maxLen(std::max(aMaxLen, 1) - 1),
      storage(new char[size_t(std::max(aMaxLen, 1))]()) {
    data = storage.get();
    state |= sfCursorVis;
    options |= ofSelectable | ofFirstClick;
    eventMask |= evPaste;
}

TInputLine::~TInputLine() = default;

int TInputLine::length() const {
    return int(std::strlen(data));
}

int TInputLine::nextPos(int pos) const {
    if (pos >= length())
        return pos;
    return pos + int(utf8::charLength(std::string_view(data, size_t(length())), size_t(pos)));
}

int TInputLine::prevPos(int pos) const {
    if (pos <= 0)
        return 0;
    return int(utf8::prevChar(std::string_view(data, size_t(length())), size_t(pos)));
}

int TInputLine::shownWidthAt(int pos) const {
    size_t i = size_t(pos);
    const char32_t c = utf8::decode(std::string_view(data, size_t(length())), i);
    return utf8::charWidth(shownChar(c));
}

int TInputLine::cellsBetween(int from, int to) const {
    int cells = 0;
    for (int p = from; p < to; p = nextPos(p))
        cells += shownWidthAt(p);
    return cells;
}

// Word moves stop at the start of a word, as in the editor.
int TInputLine::wordLeft(int pos) const {
    if (!revealsWords())
        return 0;
    while (pos > 0 && isSpace(data[pos - 1]))
        pos = prevPos(pos);
    while (pos > 0 && !isSpace(data[pos - 1]))
        pos = prevPos(pos);
    return pos;
}

int TInputLine::wordRight(int pos) const {
    const int len = length();
    if (!revealsWords())
        return len;
    while (pos < len && !isSpace(data[pos]))
        pos = nextPos(pos);
    while (pos < len && isSpace(data[pos]))
        pos = nextPos(pos);
    return pos;
}

bool TInputLine::canScroll(int delta) const {
    if (delta < 0)
        return firstPos > 0;
    if (delta > 0)
        return cellsBetween(firstPos, length()) > fieldWidth();
    return false;
}

void TInputLine::scroll(int delta) {
    if (!canScroll(delta))
        return;
    firstPos = delta < 0 ? prevPos(firstPos) : nextPos(firstPos);
    drawView();
}

int TInputLine::posAtColumn(int x) const {
    const int target = x - 1;
    const int len = length();
    int pos = firstPos, cells = 0;
    while (pos < len) {
        const int w = shownWidthAt(pos);
        if (cells + w > target)
            break;
        cells += w;
        pos = nextPos(pos);
    }
    return pos;
}

// The character under the cursor stays inside the field; after the last
// character the cursor may take the column of the right arrow, which is
// blank then. Text hidden on the left comes back as soon as the rest fits.
void TInputLine::makeCursorVisible() {
    const int len = length();
    if (firstPos > curPos)
        firstPos = curPos;
    auto cursorFits = [&] {
        const int cells = cellsBetween(firstPos, curPos);
        return curPos < len ? cells + shownWidthAt(curPos) <= fieldWidth() : cells <= fieldWidth();
    };
    while (firstPos < curPos && !cursorFits())
        firstPos = nextPos(firstPos);
    while (firstPos > 0 && cellsBetween(prevPos(firstPos), len) <= fieldWidth())
        firstPos = prevPos(firstPos);
}

void TInputLine::draw() {
    const int width = fieldWidth();
    const int len = length();
    TDrawBuffer b;
    b.moveChar(0, U' ', textAttr, size.x);

    std::string shown;
    int end = firstPos, cells = 0;
    while (end < len && cells + shownWidthAt(end) <= width) {
        size_t i = size_t(end);
        const char32_t c = utf8::decode(std::string_view(data, size_t(len)), i);
        utf8::append(shown, shownChar(c));
        cells += shownWidthAt(end);
        end = int(i);
    }
    if (width > 0)
        b.moveStr(1, shown, textAttr, width);

    if (state & sfSelected) {
        const int from = std::max(selStart, firstPos), to = std::min(selEnd, end);
        if (from < to) {
            const int l = cellsBetween(firstPos, from), r = cellsBetween(firstPos, to);
            for (int x = l; x < r; x++)
                b.putAttribute(1 + x, selectedAttr);
        }
    }
    if (canScroll(-1))
        b.moveChar(0, leftArrow, arrowAttr, 1);
    if (canScroll(1))
        b.moveChar(size.x - 1, rightArrow, arrowAttr, 1);
    writeLine(0, 0, size.x, 1, b);
    setCursor(1 + cellsBetween(firstPos, curPos), 0);
}

void TInputLine::selectAll(Boolean enable) {
    selStart = 0;
    curPos = selEnd = enable ? length() : 0;
    firstPos = 0;
    makeCursorVisible();
    drawView();
}

void TInputLine::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState == sfSelected || (aState == sfActive && (state & sfSelected)))
        selectAll(enable);
}

ushort TInputLine::dataSize() {
    return ushort(maxLen + 1);
}

void TInputLine::getData(void* rec) {
    std::memcpy(rec, data, size_t(maxLen) + 1);
}

void TInputLine::setData(void* rec) {
    std::memcpy(data, rec, size_t(maxLen));
    data[maxLen] = 0;
    data[withoutBrokenTail(data, std::strlen(data))] = 0;
    selectAll(True);
}

void TInputLine::deleteRange(int from, int to) {
    const int len = length();
    std::memmove(data + from, data + to, size_t(len - to) + 1);
    curPos = from;
    clearSelection();
}

void TInputLine::deleteSelection() {
    if (hasSelection())
        deleteRange(selStart, selEnd);
}

// Inserts (or, in overwrite mode, replaces) one character if it fits.
bool TInputLine::insertChar(std::string_view ch) {
    const int len = length();
    const int n = int(ch.size());
    int replaced = 0;
    if ((state & sfCursorIns) && curPos < len)
        replaced = nextPos(curPos) - curPos;
    if (len - replaced + n > maxLen)
        return false;
    if (replaced)
        std::memmove(data + curPos, data + curPos + replaced, size_t(len - curPos - replaced) + 1);
    std::memmove(data + curPos + n, data + curPos, size_t(len - replaced - curPos) + 1);
    std::memcpy(data + curPos, ch.data(), size_t(n));
    curPos += n;
    return true;
}

void TInputLine::insertText(std::string_view text) {
    deleteSelection();
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8::charLength(text, i);
        if (!insertChar(text.substr(i, n)))
            break;
        i += n;
    }
    clearSelection();
}

bool TInputLine::moveCursor(ushort key, bool extend) {
    const int len = length();
    int target;
    switch (key) {
    case kbLeft:
        target = prevPos(curPos);
        break;
    case kbRight:
        target = nextPos(curPos);
        break;
    case kbHome:
        target = 0;
        break;
    case kbEnd:
        target = len;
        break;
    case kbCtrlLeft:
        target = wordLeft(curPos);
        break;
    case kbCtrlRight:
        target = wordRight(curPos);
        break;
    default:
        return false;
    }
    if (extend) {
        // Shift+movement grows or shrinks the selection from its far end.
        int anchor = curPos;
        if (hasSelection())
            anchor = curPos == selStart ? selEnd : selStart;
        curPos = target;
        selStart = std::min(anchor, curPos);
        selEnd = std::max(anchor, curPos);
    } else {
        curPos = target;
        clearSelection();
    }
    return true;
}

bool TInputLine::handleKey(const TEvent& event) {
    const ushort key = event.keyDown.keyCode;
    const bool shift = (event.keyDown.controlKeyState & kbShift) != 0;
    if (moveCursor(key, shift))
        return true;
    switch (key) {
    case kbBack:
    case kbCtrlH:
        if (hasSelection())
            deleteSelection();
        else if (curPos > 0)
            deleteRange(prevPos(curPos), curPos);
        return true;
    case kbDel:
        if (hasSelection())
            deleteSelection();
        else if (curPos < length())
            deleteRange(curPos, nextPos(curPos));
        return true;
    case kbIns:
        setState(sfCursorIns, !(state & sfCursorIns));
        return true;
    case kbCtrlY:
        data[0] = 0;
        curPos = 0;
        clearSelection();
        return true;
    }
    if (event.keyDown.controlKeyState & (kbCtrlShift | kbAltShift))
        return false;
    const std::string_view text = event.keyDown.getText();
    if (text.empty())
        return false;
    insertText(text);
    return true;
}

void TInputLine::dragSelection(TEvent& event) {
    const int anchor = posAtColumn(makeLocal(event.mouse.where).x);
    curPos = anchor;
    clearSelection();
    do {
        const int x = makeLocal(event.mouse.where).x;
        if (x <= 0)
            scroll(-1);
        else if (x >= size.x - 1)
            scroll(1);
        curPos = posAtColumn(x);
        selStart = std::min(anchor, curPos);
        selEnd = std::max(anchor, curPos);
        drawView();
    } while (mouseEvent(event, evMouseMove | evMouseAuto));
}

void TInputLine::handleMouse(TEvent& event) {
    const int x = makeLocal(event.mouse.where).x;
    const int delta = x <= 0 ? -1 : x >= size.x - 1 ? 1 : 0;
    if (delta != 0 && canScroll(delta)) {
        // A held click on an arrow keeps scrolling.
        do
            scroll(delta);
        while (mouseEvent(event, evMouseAuto));
    } else if (event.mouse.eventFlags & meDoubleClick) {
        selectAll(True);
    } else {
        dragSelection(event);
    }
}

void TInputLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!(state & sfSelected))
        return;
    if (event.what == evMouseDown) {
        handleMouse(event);
        clearEvent(event);
    } else if (event.what == evKeyDown) {
        if (!handleKey(event))
            return;
        makeCursorVisible();
        drawView();
        clearEvent(event);
    } else if (event.what == evPaste) {
        insertPaste(*event.paste.text);
        makeCursorVisible();
        drawView();
        clearEvent(event);
    }
}

// A field holds one line: a paste gives its first line, without control
// characters, as far as it fits.
void TInputLine::insertPaste(std::string_view pasted) {
    std::string_view line = pasted.substr(0, pasted.find_first_of("\r\n"));
    std::string text;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            text += c;
    insertText(text);
}
