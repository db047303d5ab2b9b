#ifndef TV_EDITOR_H
#define TV_EDITOR_H

#include "tv/editorbuffer.h"
#include "tv/view.h"
#include <memory>
#include <string>
#include <vector>

class TScrollBar;
class TIndicator;

// The most text an editor holds, in bytes.
const unsigned maxEditorBufSize = 0xFFE0;

// Sent to an editor's owner when the file name changed (Save As).
const ushort cmUpdateTitle = 85;

// Ways setCurPtr treats the selection.
const uchar smNone = 0x00, smExtend = 0x01, smDouble = 0x02;

// A text editor in a view: UTF-8 text of up to bufSize bytes with LF or
// CR LF line ends kept as they are, tabs shown to the next multiple of 8,
// a selection, the clipboard, and undo. Positions are byte offsets.
class TEditor : public TView {
public:
    TEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
            TIndicator* aIndicator, unsigned aBufSize);
    ~TEditor() override;
    void shutDown() override;

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    void changeBounds(const TRect& bounds) override;
    Boolean valid(ushort command) override;

    // The whole text. setText starts afresh: cursor at the top, nothing
    // to undo, not modified; false when the text does not fit.
    bool setText(std::string_view text);
    std::string getText() const { return buffer().text(); }
    const TEditorBuffer& buffer() const { return *buf; }
    // The line end that Enter inserts: the first one the text had.
    const std::string& lineEnding() const { return eol; }

    // Editing at the cursor; the selection, if any, is replaced. Reports a
    // text that does not fit through editorDialog and returns false.
    bool insertText(std::string_view text, Boolean selectText);
    bool insertFrom(TEditor* editor);
    // A paste from the terminal, as one insertion: what fits of it; when
    // the rest does not, editorDialog says so once.
    void insertPaste(std::string_view pasted);
    void deleteSelect();
    void undo();
    Boolean clipCopy();
    void clipCut();
    void clipPaste();

    void setCurPtr(unsigned p, uchar selectMode);
    void setSelect(unsigned newStart, unsigned newEnd, Boolean curStart);
    Boolean hasSelection() const { return selStart != selEnd; }
    Boolean isClipboard() const { return clipboard == this; }
    bool canUndoNow() const { return !undoSteps.empty(); }
    void scrollTo(int x, int y);

    static TEditor* clipboard;
    static ushort (*editorDialog)(int, ...);
    static ushort defEditorDialog(int dialog, ...);

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    TIndicator* indicator;
    unsigned bufSize;
    unsigned selStart = 0, selEnd = 0, curPtr = 0;
    TPoint curPos; // column and line of the cursor, 0-based
    TPoint delta;  // column and line shown at the top left corner
    TPoint limit;  // columns the horizontal bar covers, number of lines
    Boolean isValid = True;
    Boolean canUndo = True;
    Boolean modified = False;
    Boolean overwrite = False;
    Boolean autoIndent = True;

protected:
    // Redraws after a change and brings the cursor into view if asked.
    void update(bool trackCursor);

private:
    enum class EditKind { other, typing, backspace, forwardDelete };
    struct UndoStep {
        unsigned pos;
        std::string removed;
        unsigned inserted;
        unsigned cursorBefore;
        EditKind kind;
    };

    std::unique_ptr<TEditorBuffer> buf;
    std::string eol = "\n";
    std::vector<UndoStep> undoSteps;
    bool mergeUndo = false;
    int wantedColumn = -1;
    bool updatingBars = false;

    // Replaces [from, to) by text and puts the cursor after it.
    bool replace(unsigned from, unsigned to, std::string_view text, EditKind kind);
    void recordUndo(unsigned from, std::string removed, unsigned inserted, unsigned cursorBefore,
                    EditKind kind);
    void moveCursor(unsigned p);
    void typeText(std::string_view text);
    void newLine();
    void backspace();
    void deleteForward();
    void deleteLine();

    unsigned lineStartOf(int line) const;
    int columnOf(unsigned lineStart, unsigned p) const;
    unsigned ptrAtColumn(unsigned lineStart, int column) const;
    unsigned ptrAt(TPoint local) const;
    unsigned nextWord(unsigned p) const;
    unsigned prevWord(unsigned p) const;
    void moveLines(int count, uchar selectMode);
    void selectWordAt(unsigned p);

    bool handleKey(const TEvent& event);
    bool handleMovementKey(ushort key, uchar selectMode);
    void handleMouse(TEvent& event);
    void handleCommand(TEvent& event);
    // Composes the row's cells in b and writes them.
    void drawLine(TDrawBuffer& b, int row, unsigned lineStart);
    // Puts the run of printable ASCII at q (before end) in b from column
    // col; returns its length, 0 when the character at q is not one.
    int drawAscii(TDrawBuffer& b, unsigned q, unsigned end, int col, uchar attr) const;
};

#endif
