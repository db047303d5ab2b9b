#include "tv/editor.h"
#include "tv/indicator.h"
#include "tv/scrollbar.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <new>

namespace {
const uchar textAttr = 0x1E, selectedAttr = 0x71;

// Rows of blanks in the text's colours, copied where a line's text ends.
using BlankRow = std::array<TScreenCell, maxViewWidth>;
constexpr BlankRow blankRow(uchar attr) {
    BlankRow row{};
    for (TScreenCell& c : row)
        c.attr = attr;
    return row;
}
constexpr BlankRow textBlanks = blankRow(textAttr), selectedBlanks = blankRow(selectedAttr);
const int tabWidth = 8;
// The horizontal scroll bar covers at least this many columns.
const int maxLineLength = 256;
const size_t maxUndoSteps = 100;
const int wheelLines = 3;

bool isWordByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// Cells a character takes when it starts at the given column.
int cellsOf(char32_t c, int column) {
    if (c == U'\t')
        return tabWidth - column % tabWidth;
    if (c < 0x20 || c == 0x7f)
        return 1;
    int w = utf8::charWidth(c);
    return w <= 0 ? 1 : w;
}

// Control characters show as their Unicode pictures, so that a NUL or a
// lone CR is visible and takes one cell; a mark that would combine with
// its neighbour cell shows as the replacement character.
char32_t shownAs(char32_t c) {
    if (c < 0x20)
        return U'\u2400' + c;
    if (c == 0x7f)
        return U'\u2421';
    if (utf8::charWidth(c) <= 0)
        return U'\uFFFD';
    return c;
}

unsigned countLineEnds(std::string_view text) {
    return unsigned(std::count(text.begin(), text.end(), '\n'));
}

// The text with every LF and CR LF turned into eol.
std::string withLineEnds(std::string_view text, const std::string& eol) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += eol;
            ++i;
        } else if (text[i] == '\n') {
            out += eol;
        } else {
            out += text[i];
        }
    }
    return out;
}
// Pasted text as the editor takes it: line ends (terminals send a pasted
// line end as CR, some as LF or CR LF) become eol, and other control
// characters are dropped, as they are when typed.
std::string pastedText(std::string_view text, const std::string& eol) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += eol;
        } else if (c == '\t' || (c >= 0x20 && c != 0x7f)) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The longest start of text within room bytes that ends between two
// characters and between two lines.
size_t fittingLength(std::string_view text, size_t room) {
    if (text.size() <= room)
        return text.size();
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
        --n;
    if (n > 0 && text[n - 1] == '\r' && text[n] == '\n')
        --n;
    return n;
}
} // namespace

TEditor* TEditor::clipboard = nullptr;
ushort (*TEditor::editorDialog)(int, ...) = &TEditor::defEditorDialog;

ushort TEditor::defEditorDialog(int, ...) {
    return cmCancel;
}

TEditor::TEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                 TIndicator* aIndicator, unsigned aBufSize)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar), indicator(aIndicator),
      bufSize(std::min(aBufSize, maxEditorBufSize)) {
    growMode = gfGrowHiX | gfGrowHiY;
    options |= ofSelectable;
    eventMask = evMouse | evKeyDown | evPaste | evCommand | evBroadcast;
    showCursor();
    try {
        buf = std::make_unique<TEditorBuffer>(bufSize);
    } catch (const std::bad_alloc&) {
        isValid = False;
        buf = std::make_unique<TEditorBuffer>(0);
        editorDialog(edOutOfMemory);
    }
    limit = TPoint(maxLineLength, 1);
    update(false);
}

TEditor::~TEditor() {
    if (clipboard == this)
        clipboard = nullptr;
}

void TEditor::shutDown() {
    if (clipboard == this)
        clipboard = nullptr;
    TView::shutDown();
}

bool TEditor::setText(std::string_view text) {
    if (!buf->assign(text))
        return false;
    unsigned lf = buf->findLineEnd(0);
    eol = lf < buf->length() && lf > 0 && buf->at(lf - 1) == '\r' ? "\r\n" : "\n";
    curPtr = selStart = selEnd = 0;
    curPos = delta = TPoint(0, 0);
    limit.y = int(buf->countLines(0, buf->length())) + 1;
    undoSteps.clear();
    mergeUndo = false;
    wantedColumn = -1;
    modified = False;
    update(true);
    return true;
}

// Cursor and lines

void TEditor::moveCursor(unsigned p) {
    p = buf->snap(p);
    if (p > curPtr)
        curPos.y += int(buf->countLines(curPtr, p));
    else if (p < curPtr)
        curPos.y -= int(buf->countLines(p, curPtr));
    curPtr = p;
    curPos.x = columnOf(buf->lineStart(p), p);
}

void TEditor::setCurPtr(unsigned p, uchar selectMode) {
    unsigned anchor = curPtr;
    if (hasSelection())
        anchor = curPtr == selStart ? selEnd : selStart;
    moveCursor(std::min(p, buf->length()));
    if (selectMode & smExtend) {
        selStart = std::min(anchor, curPtr);
        selEnd = std::max(anchor, curPtr);
    } else {
        selStart = selEnd = curPtr;
    }
    mergeUndo = false;
    wantedColumn = -1;
}

void TEditor::setSelect(unsigned newStart, unsigned newEnd, Boolean curStart) {
    newStart = buf->snap(newStart);
    newEnd = buf->snap(std::max(newStart, newEnd));
    moveCursor(curStart ? newStart : newEnd);
    selStart = newStart;
    selEnd = newEnd;
    mergeUndo = false;
    wantedColumn = -1;
    update(true);
}

unsigned TEditor::lineStartOf(int line) const {
    line = std::clamp(line, 0, std::max(limit.y - 1, 0));
    // Walk from the nearest known line start: the top, the cursor's line or
    // the last line.
    int fromTop = line, fromCursor = std::abs(line - curPos.y), fromBottom = limit.y - 1 - line;
    unsigned p;
    int at;
    if (fromTop <= fromCursor && fromTop <= fromBottom) {
        p = 0;
        at = 0;
    } else if (fromCursor <= fromBottom) {
        p = buf->lineStart(curPtr);
        at = curPos.y;
    } else {
        p = buf->lineStart(buf->length());
        at = limit.y - 1;
    }
    for (; at < line; ++at)
        p = buf->nextLine(p);
    for (; at > line; --at)
        p = buf->prevLine(p);
    return p;
}

int TEditor::columnOf(unsigned lineStart, unsigned p) const {
    int col = 0;
    for (unsigned q = lineStart; q < p;) {
        unsigned len;
        char32_t c = buf->charAt(q, len);
        col += cellsOf(c, col);
        q += len;
    }
    return col;
}

unsigned TEditor::ptrAtColumn(unsigned lineStart, int column) const {
    unsigned end = buf->lineEnd(lineStart);
    int col = 0;
    unsigned q = lineStart;
    while (q < end) {
        unsigned len;
        char32_t c = buf->charAt(q, len);
        int w = cellsOf(c, col);
        if (col + w > column)
            break;
        col += w;
        q += len;
    }
    return q;
}

unsigned TEditor::ptrAt(TPoint local) const {
    int line = delta.y + std::clamp(local.y, 0, std::max(size.y - 1, 0));
    int column = delta.x + std::max(local.x, 0);
    return ptrAtColumn(lineStartOf(line), column);
}

unsigned TEditor::nextWord(unsigned p) const {
    unsigned len = buf->length();
    while (p < len && isWordByte(buf->at(p)))
        ++p;
    while (p < len && !isWordByte(buf->at(p)))
        ++p;
    return buf->snap(p);
}

unsigned TEditor::prevWord(unsigned p) const {
    while (p > 0 && !isWordByte(buf->at(p - 1)))
        --p;
    while (p > 0 && isWordByte(buf->at(p - 1)))
        --p;
    return buf->snap(p);
}

void TEditor::moveLines(int count, uchar selectMode) {
    int target = std::clamp(curPos.y + count, 0, std::max(limit.y - 1, 0));
    int column = wantedColumn >= 0 ? wantedColumn : curPos.x;
    setCurPtr(ptrAtColumn(lineStartOf(target), column), selectMode);
    wantedColumn = column;
}

void TEditor::selectWordAt(unsigned p) {
    unsigned start = p, end = p;
    while (start > 0 && isWordByte(buf->at(start - 1)))
        --start;
    while (end < buf->length() && isWordByte(buf->at(end)))
        ++end;
    if (start == end)
        setCurPtr(p, smNone);
    else
        setSelect(start, end, False);
}

void TEditor::scrollTo(int x, int y) {
    delta.x = std::clamp(x, 0, std::max(limit.x - size.x, 0));
    delta.y = std::clamp(y, 0, std::max(limit.y - size.y, 0));
    update(false);
}

void TEditor::update(bool trackCursor) {
    limit.x = std::max(maxLineLength, curPos.x + 1);
    if (trackCursor) {
        if (curPos.x < delta.x)
            delta.x = curPos.x;
        else if (curPos.x >= delta.x + size.x)
            delta.x = curPos.x - size.x + 1;
        if (curPos.y < delta.y)
            delta.y = curPos.y;
        else if (curPos.y >= delta.y + size.y)
            delta.y = curPos.y - size.y + 1;
    }
    delta.x = std::clamp(delta.x, 0, std::max(limit.x - size.x, 0));
    delta.y = std::clamp(delta.y, 0, std::max(limit.y - size.y, 0));
    updatingBars = true;
    if (hScrollBar)
        hScrollBar->setParams(delta.x, 0, std::max(limit.x - size.x, 0), std::max(size.x / 2, 1),
                              1);
    if (vScrollBar)
        vScrollBar->setParams(delta.y, 0, std::max(limit.y - size.y, 0), std::max(size.y - 1, 1),
                              1);
    updatingBars = false;
    if (indicator)
        indicator->setValue(curPos, modified && !isClipboard());
    setCursor(curPos.x - delta.x, curPos.y - delta.y);
    if (overwrite)
        blockCursor();
    else
        normalCursor();
    drawView();
}

// Editing

bool TEditor::replace(unsigned from, unsigned to, std::string_view text, EditKind kind) {
    unsigned removedLen = to - from;
    if (size_t(buf->length()) - removedLen + text.size() > buf->capacity()) {
        editorDialog(edOutOfMemory);
        return false;
    }
    unsigned cursorBefore = curPtr;
    moveCursor(from);
    std::string removed = buf->text(from, removedLen);
    limit.y -= int(buf->countLines(from, to));
    buf->erase(from, removedLen);
    buf->insert(from, text);
    limit.y += int(countLineEnds(text));
    moveCursor(from + unsigned(text.size()));
    if (canUndo)
        recordUndo(from, std::move(removed), unsigned(text.size()), cursorBefore, kind);
    selStart = selEnd = curPtr;
    modified = True;
    wantedColumn = -1;
    update(true);
    return true;
}

void TEditor::recordUndo(unsigned from, std::string removed, unsigned inserted,
                         unsigned cursorBefore, EditKind kind) {
    // Runs of typing, of Backspace and of Del each undo as one step.
    if (mergeUndo && !undoSteps.empty() && kind == undoSteps.back().kind) {
        UndoStep& last = undoSteps.back();
        if (kind == EditKind::typing && from == last.pos + last.inserted) {
            last.removed += removed;
            last.inserted += inserted;
            return;
        }
        if (kind == EditKind::backspace && from + removed.size() == last.pos) {
            last.removed.insert(0, removed);
            last.pos = from;
            return;
        }
        if (kind == EditKind::forwardDelete && from == last.pos) {
            last.removed += removed;
            return;
        }
    }
    undoSteps.push_back({from, std::move(removed), inserted, cursorBefore, kind});
    if (undoSteps.size() > maxUndoSteps)
        undoSteps.erase(undoSteps.begin());
    mergeUndo = kind != EditKind::other;
}

void TEditor::undo() {
    if (undoSteps.empty())
        return;
    UndoStep step = std::move(undoSteps.back());
    undoSteps.pop_back();
    moveCursor(step.pos);
    limit.y -= int(buf->countLines(step.pos, step.pos + step.inserted));
    buf->erase(step.pos, step.inserted);
    buf->insert(step.pos, step.removed);
    limit.y += int(countLineEnds(step.removed));
    moveCursor(std::min(step.cursorBefore, buf->length()));
    selStart = selEnd = curPtr;
    modified = True;
    mergeUndo = false;
    wantedColumn = -1;
    update(true);
}

bool TEditor::insertText(std::string_view text, Boolean selectText) {
    unsigned start = hasSelection() ? selStart : curPtr;
    unsigned end = hasSelection() ? selEnd : curPtr;
    if (!replace(start, end, text, EditKind::other))
        return false;
    if (selectText)
        setSelect(start, curPtr, False);
    return true;
}

bool TEditor::insertFrom(TEditor* editor) {
    std::string text = editor->buf->text(editor->selStart, editor->selEnd - editor->selStart);
    if (!isClipboard())
        return insertText(withLineEnds(text, eol), False);
    // The clipboard keeps what was cut before, unless the room is needed.
    unsigned kept = buf->length() - (selEnd - selStart);
    if (size_t(kept) + text.size() > buf->capacity() && text.size() <= buf->capacity())
        setText("");
    return insertText(text, True);
}

void TEditor::insertPaste(std::string_view pasted) {
    std::string text = pastedText(pasted, eol);
    if (text.empty())
        return;
    size_t kept = buf->length() - (selEnd - selStart);
    size_t room = buf->capacity() > kept ? buf->capacity() - kept : 0;
    size_t fitting = fittingLength(text, room);
    if (fitting > 0)
        insertText(std::string_view(text).substr(0, fitting), False);
    if (fitting < text.size())
        editorDialog(edOutOfMemory);
}

void TEditor::deleteSelect() {
    if (hasSelection())
        replace(selStart, selEnd, "", EditKind::other);
}

void TEditor::typeText(std::string_view text) {
    if (hasSelection())
        replace(selStart, selEnd, text, EditKind::typing);
    else if (overwrite && curPtr < buf->length() && !buf->isLineEndAt(curPtr))
        replace(curPtr, buf->nextChar(curPtr), text, EditKind::typing);
    else
        replace(curPtr, curPtr, text, EditKind::typing);
}

void TEditor::newLine() {
    unsigned start = buf->lineStart(curPtr), indentEnd = start;
    while (indentEnd < curPtr && (buf->at(indentEnd) == ' ' || buf->at(indentEnd) == '\t'))
        ++indentEnd;
    std::string text = eol;
    if (autoIndent)
        text += buf->text(start, indentEnd - start);
    insertText(text, False);
}

void TEditor::backspace() {
    if (hasSelection())
        deleteSelect();
    else if (curPtr > 0)
        replace(buf->prevChar(curPtr), curPtr, "", EditKind::backspace);
}

void TEditor::deleteForward() {
    if (hasSelection())
        deleteSelect();
    else if (curPtr < buf->length())
        replace(curPtr, buf->nextChar(curPtr), "", EditKind::forwardDelete);
}

void TEditor::deleteLine() {
    unsigned start = buf->lineStart(curPtr), next = buf->nextLine(curPtr);
    if (next > start)
        replace(start, next, "", EditKind::other);
}

// Clipboard

Boolean TEditor::clipCopy() {
    if (!clipboard || clipboard == this || !hasSelection())
        return False;
    return clipboard->insertFrom(this);
}

void TEditor::clipCut() {
    if (clipCopy())
        deleteSelect();
}

void TEditor::clipPaste() {
    if (clipboard && clipboard != this && clipboard->hasSelection())
        insertFrom(clipboard);
}

// Events

bool TEditor::handleMovementKey(ushort key, uchar selectMode) {
    int page = std::max(size.y - 1, 1);
    switch (key) {
    case kbLeft:
        setCurPtr(buf->prevChar(curPtr), selectMode);
        break;
    case kbRight:
        setCurPtr(buf->nextChar(curPtr), selectMode);
        break;
    case kbCtrlLeft:
        setCurPtr(prevWord(curPtr), selectMode);
        break;
    case kbCtrlRight:
        setCurPtr(nextWord(curPtr), selectMode);
        break;
    case kbUp:
        moveLines(-1, selectMode);
        break;
    case kbDown:
        moveLines(1, selectMode);
        break;
    case kbPgUp:
        delta.y = std::max(delta.y - page, 0);
        moveLines(-page, selectMode);
        break;
    case kbPgDn:
        delta.y = std::clamp(delta.y + page, 0, std::max(limit.y - size.y, 0));
        moveLines(page, selectMode);
        break;
    case kbHome:
        setCurPtr(buf->lineStart(curPtr), selectMode);
        break;
    case kbEnd:
        setCurPtr(buf->lineEnd(curPtr), selectMode);
        break;
    case kbCtrlHome:
    case kbCtrlPgUp:
        setCurPtr(0, selectMode);
        break;
    case kbCtrlEnd:
    case kbCtrlPgDn:
        setCurPtr(buf->length(), selectMode);
        break;
    default:
        return false;
    }
    update(true);
    return true;
}

bool TEditor::handleKey(const TEvent& event) {
    ushort key = event.keyDown.keyCode;
    uchar selectMode = (event.keyDown.controlKeyState & kbShift) ? smExtend : smNone;
    if (handleMovementKey(key, selectMode))
        return true;
    switch (key) {
    case kbIns:
        overwrite = !overwrite;
        update(false);
        return true;
    case kbBack:
        backspace();
        return true;
    case kbDel:
        deleteForward();
        return true;
    case kbEnter:
        newLine();
        return true;
    case kbTab:
    case kbCtrlI:
        typeText("\t");
        return true;
    case kbShiftDel:
        clipCut();
        return true;
    case kbCtrlIns:
        clipCopy();
        return true;
    case kbShiftIns:
        clipPaste();
        return true;
    case kbCtrlDel:
        deleteSelect();
        return true;
    case kbCtrlY:
        deleteLine();
        return true;
    }
    std::string_view text = event.keyDown.getText();
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) {
        typeText(text);
        return true;
    }
    return false;
}

void TEditor::handleMouse(TEvent& event) {
    if (event.what == evMouseWheel) {
        scrollTo(delta.x, delta.y + (event.mouse.wheel == mwUp ? -wheelLines : wheelLines));
        clearEvent(event);
        return;
    }
    TPoint local = makeLocal(event.mouse.where);
    if (event.mouse.eventFlags & meDoubleClick) {
        selectWordAt(ptrAt(local));
        clearEvent(event);
        return;
    }
    uchar mode = (event.mouse.controlKeyState & kbShift) ? smExtend : smNone;
    setCurPtr(ptrAt(local), mode);
    update(true);
    while (mouseEvent(event, evMouseMove | evMouseAuto)) {
        local = makeLocal(event.mouse.where);
        // Dragging beyond an edge scrolls the text that way.
        if (local.y < 0)
            scrollTo(delta.x, delta.y - 1);
        else if (local.y >= size.y)
            scrollTo(delta.x, delta.y + 1);
        if (local.x < 0)
            scrollTo(delta.x - 1, delta.y);
        else if (local.x >= size.x)
            scrollTo(delta.x + 1, delta.y);
        local.x = std::clamp(local.x, 0, std::max(size.x - 1, 0));
        setCurPtr(ptrAt(local), smExtend);
        update(true);
    }
    clearEvent(event);
}

void TEditor::handleCommand(TEvent& event) {
    switch (event.message.command) {
    case cmCut:
        clipCut();
        break;
    case cmCopy:
        clipCopy();
        break;
    case cmPaste:
        clipPaste();
        break;
    case cmUndo:
        undo();
        break;
    case cmClear:
        deleteSelect();
        break;
    default:
        return;
    }
    clearEvent(event);
}

void TEditor::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    case evKeyDown:
        if (handleKey(event))
            clearEvent(event);
        break;
    case evMouseDown:
    case evMouseWheel:
        handleMouse(event);
        break;
    case evCommand:
        handleCommand(event);
        break;
    case evPaste:
        insertPaste(*event.paste.text);
        clearEvent(event);
        break;
    case evBroadcast:
        if (event.message.command == cmScrollBarChanged && !updatingBars) {
            if (hScrollBar && event.message.infoPtr == hScrollBar && hScrollBar->value != delta.x) {
                delta.x = hScrollBar->value;
                update(false);
            } else if (vScrollBar && event.message.infoPtr == vScrollBar &&
                       vScrollBar->value != delta.y) {
                delta.y = vScrollBar->value;
                update(false);
            }
        }
        break;
    }
}

void TEditor::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    // The bars and the indicator belong to the active window only.
    if (aState & sfActive) {
        for (TView* v : {static_cast<TView*>(hScrollBar), static_cast<TView*>(vScrollBar),
                         static_cast<TView*>(indicator)}) {
            if (v) {
                if (enable)
                    v->show();
                else
                    v->hide();
            }
        }
    }
}

void TEditor::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    update(true);
}

Boolean TEditor::valid(ushort command) {
    return command == cmValid ? isValid : True;
}

// Drawing

int TEditor::drawAscii(TDrawBuffer& b, unsigned q, unsigned end, int col, uchar attr) const {
    // Printable ASCII, most of any text, takes a cell a byte, shown as it
    // is: the run from q in one part of the buffer (before or after the
    // gap), in one colour (up to where the selection starts or ends), up to
    // the right edge.
    const std::string_view before = buf->firstPart(), after = buf->secondPart();
    const char* bytes;
    unsigned room;
    if (q < before.size()) {
        bytes = before.data() + q;
        room = std::min<unsigned>(end, unsigned(before.size())) - q;
    } else {
        bytes = after.data() + (q - before.size());
        room = end - q;
    }
    if (q < selStart)
        room = std::min(room, selStart - q);
    else if (q < selEnd)
        room = std::min(room, selEnd - q);
    room = std::min(room, unsigned(delta.x + std::min(size.x, maxViewWidth) - col));
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    auto printable = [](unsigned char c) { return c >= 0x20 && c < 0x7f; };
    // Left of the first column shown the run is only counted.
    const unsigned hidden = std::min(unsigned(std::max(delta.x - col, 0)), room);
    unsigned n = 0;
    while (n < hidden && printable(text[n]))
        ++n;
    if (n < hidden || n == room)
        return int(n);
    TScreenCell* out = &b[col + int(n) - delta.x];
    for (; n < room && printable(text[n]); ++n)
        *out++ = TScreenCell{char32_t(text[n]), attr};
    return int(n);
}

void TEditor::drawLine(TDrawBuffer& b, int row, unsigned lineStart) {
    unsigned end = buf->lineEnd(lineStart);
    const int width = std::min(size.x, maxViewWidth);
    const int right = delta.x + width;
    int col = 0;
    unsigned q = lineStart;
    // The cells from delta.x to where the text ends (or right) are written
    // one after the other; the rest of the row is blank.
    for (; q < end && col < right;) {
        uchar attr = q >= selStart && q < selEnd ? selectedAttr : textAttr;
        if (int n = drawAscii(b, q, end, col, attr)) {
            col += n;
            q += unsigned(n);
            continue;
        }
        unsigned len;
        char32_t c = buf->charAt(q, len);
        int w = cellsOf(c, col);
        if (col + w > delta.x) {
            if (c == U'\t' || col < delta.x || col + w > right) {
                // A tab, or a wide character cut by an edge, shows as blanks.
                for (int x = std::max(col, delta.x); x < std::min(col + w, right); ++x)
                    b[x - delta.x] = TScreenCell{U' ', attr};
            } else {
                b[col - delta.x] = TScreenCell{shownAs(c), attr};
                if (w == 2)
                    b[col - delta.x + 1] = TScreenCell{0, attr};
            }
        }
        col += w;
        q += len;
    }
    // A selected line end lights the rest of the row.
    bool endSelected = q == end && end >= selStart && end < selEnd;
    const int textEnd = std::max(std::min(col, right) - delta.x, 0);
    if (textEnd < width) {
        const TScreenCell* blanks = (endSelected ? selectedBlanks : textBlanks).data();
        std::copy(blanks + textEnd, blanks + width, &b[textEnd]);
    }
    writeLine(0, row, size.x, 1, b);
}

void TEditor::draw() {
    TDrawBuffer b;
    unsigned p = lineStartOf(delta.y);
    for (int row = 0; row < size.y; ++row) {
        if (delta.y + row < limit.y) {
            drawLine(b, row, p);
            p = buf->nextLine(p);
        } else {
            b.moveChar(0, U' ', textAttr, size.x);
            writeLine(0, row, size.x, 1, b);
        }
    }
}
