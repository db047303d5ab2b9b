#ifndef TV_INPUTLINE_H
#define TV_INPUTLINE_H

#include "tv/view.h"
#include <memory>

// A one-line text field. It exchanges maxLen + 1 bytes with a record: the
// text, NUL-terminated. The text is UTF-8; the cursor moves and deletes by
// characters, and the length limit, counted in bytes, never splits one.
// Getting the focus selects the whole text, so typing replaces it.
class TInputLine : public TView {
public:
    // aMaxLen counts the terminating NUL: 128 holds 127 bytes of text.
    TInputLine(const TRect& bounds, int aMaxLen);
    ~TInputLine() override;

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    ushort dataSize() override;
    void getData(void* rec) override;
    void setData(void* rec) override;
    void selectAll(Boolean enable);

    char* data; // the text, NUL-terminated; at most maxLen bytes
    int maxLen; // bytes of text, without the NUL
    int curPos = 0, firstPos = 0, selStart = 0, selEnd = 0; // byte offsets

protected:
    // What the screen shows for a character of the text.
    virtual char32_t shownChar(char32_t c) const { return c; }
    // Whether Ctrl+Left/Right may stop at the words of the text.
    virtual bool revealsWords() const { return true; }

private:
    std::unique_ptr<char[]> storage;

    int length() const;
    int nextPos(int pos) const;
    int prevPos(int pos) const;
    int shownWidthAt(int pos) const;
    int cellsBetween(int from, int to) const;
    int wordLeft(int pos) const;
    int wordRight(int pos) const;
    int fieldWidth() const { return size.x - 2; }
    bool canScroll(int delta) const;
    void scroll(int delta);
    int posAtColumn(int x) const;
    void makeCursorVisible();

    bool hasSelection() const { return selStart < selEnd; }
    void clearSelection() { selStart = selEnd = curPos; }
    void deleteRange(int from, int to);
    void deleteSelection();
    void insertText(std::string_view text);
    void insertPaste(std::string_view pasted);
    bool insertChar(std::string_view ch);

    bool handleKey(const TEvent& event);
    bool moveCursor(ushort key, bool extend);
    void handleMouse(TEvent& event);
    void dragSelection(TEvent& event);
};

#endif
