// Editing through keys on an editor of its own (no window, no screen).
#include "tv/editors.h"
#include <gtest/gtest.h>
#include <memory>

namespace {
int outOfMemoryReports = 0;
ushort countOutOfMemory(int code, ...) {
    if (code == edOutOfMemory)
        ++outOfMemoryReports;
    return cmCancel;
}

class EditingTest : public ::testing::Test {
protected:
    // 20 columns, 5 rows.
    std::unique_ptr<TEditor> e =
        std::make_unique<TEditor>(TRect(0, 0, 20, 5), nullptr, nullptr, nullptr, 64);

    void key(ushort code, ushort state = 0) {
        TEvent ev = TEvent::key(code, state);
        e->handleEvent(ev);
    }
    void type(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            size_t n = utf8::charLength(s, i);
            TEvent ev = TEvent::text(s.substr(i, n));
            e->handleEvent(ev);
            i += n;
        }
    }
    void command(ushort cmd) {
        TEvent ev = TEvent::command(cmd);
        e->handleEvent(ev);
    }
    std::string text() const { return e->getText(); }
    std::string selected() const { return e->buffer().text(e->selStart, e->selEnd - e->selStart); }
};
} // namespace

TEST_F(EditingTest, CursorKeysMoveByCharactersLinesAndWords) {
    e->setText("alpha beta\r\ngamma\n\xC3\xA9t\xC3\xA9 x");
    key(kbCtrlRight);
    EXPECT_EQ(e->curPtr, 6u); // start of "beta"
    key(kbEnd);
    EXPECT_EQ(e->curPtr, 10u); // before CR LF
    key(kbRight);
    EXPECT_EQ(e->curPtr, 12u); // CR LF is one step
    EXPECT_EQ(e->curPos, TPoint(0, 1));
    key(kbDown);
    key(kbEnd);
    EXPECT_EQ(e->curPos, TPoint(5, 2)); // "été x": columns, not bytes
    key(kbLeft);
    key(kbLeft);
    key(kbLeft);
    EXPECT_EQ(e->curPos, TPoint(2, 2));
    EXPECT_EQ(text().substr(e->curPtr), "\xC3\xA9 x");
    key(kbUp);
    EXPECT_EQ(e->curPos, TPoint(2, 1));
    key(kbCtrlHome);
    EXPECT_EQ(e->curPtr, 0u);
    key(kbCtrlEnd);
    EXPECT_EQ(e->curPtr, e->buffer().length());
    key(kbCtrlLeft);
    EXPECT_EQ(text().substr(e->curPtr), "x");
}

TEST_F(EditingTest, UpAndDownKeepTheWantedColumnAcrossShortLines) {
    e->setText("long line here\nab\nanother long one");
    key(kbEnd); // column 14
    key(kbDown);
    EXPECT_EQ(e->curPos, TPoint(2, 1));
    key(kbDown);
    EXPECT_EQ(e->curPos, TPoint(14, 2));
}

TEST_F(EditingTest, ShiftSelectsAndTypingReplacesTheSelection) {
    e->setText("hello world");
    key(kbCtrlRight, kbShift);
    EXPECT_EQ(selected(), "hello ");
    key(kbLeft, kbShift);
    EXPECT_EQ(selected(), "hello");
    type("bye");
    EXPECT_EQ(text(), "bye world");
    EXPECT_FALSE(e->hasSelection());
    key(kbHome, kbShift);
    key(kbDel);
    EXPECT_EQ(text(), " world");
}

TEST_F(EditingTest, EnterKeepsTheFilesLineEndsAndIndents) {
    e->setText("\tint x;\r\n");
    key(kbEnd);
    key(kbEnter);
    type("y");
    EXPECT_EQ(text(), "\tint x;\r\n\ty\r\n");
    e->setText("  a");
    key(kbEnd);
    key(kbEnter);
    EXPECT_EQ(text(), "  a\n  ");
    e->autoIndent = False;
    key(kbEnter);
    EXPECT_EQ(text(), "  a\n  \n");
}

TEST_F(EditingTest, BackspaceAndDelTakeWholeCharactersAndLineEnds) {
    e->setText("a\r\n\xE2\x82\xAC"
               "b");
    key(kbCtrlEnd);
    key(kbBack); // b
    key(kbBack); // the euro sign, three bytes
    EXPECT_EQ(text(), "a\r\n");
    key(kbBack); // CR LF at once
    EXPECT_EQ(text(), "a");
    key(kbHome);
    key(kbDel);
    EXPECT_EQ(text(), "");
    key(kbBack); // nothing left: nothing happens
    key(kbDel);
    EXPECT_EQ(text(), "");
}

TEST_F(EditingTest, OverwriteReplacesCharactersButNotLineEnds) {
    e->setText("abc\nd");
    key(kbIns);
    EXPECT_TRUE(e->overwrite);
    type("XYZW");
    EXPECT_EQ(text(), "XYZW\nd");
    command(cmUndo);
    EXPECT_EQ(text(), "abc\nd");
    key(kbIns);
    EXPECT_FALSE(e->overwrite);
}

TEST_F(EditingTest, UndoGoesBackStepByStep) {
    e->setText("");
    type("one");
    key(kbEnter);
    type("two");
    key(kbHome);
    key(kbEnd, kbShift);
    command(cmClear);
    EXPECT_EQ(text(), "one\n");
    command(cmUndo);
    EXPECT_EQ(text(), "one\ntwo");
    command(cmUndo);
    EXPECT_EQ(text(), "one\n");
    command(cmUndo);
    EXPECT_EQ(text(), "one");
    command(cmUndo);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(e->canUndoNow());
    e->canUndo = False;
    type("z");
    command(cmUndo);
    EXPECT_EQ(text(), "z");
}

TEST_F(EditingTest, TextThatDoesNotFitIsRefusedWhole) {
    outOfMemoryReports = 0;
    TEditor::editorDialog = &countOutOfMemory;
    std::string full(64, 'x');
    ASSERT_TRUE(e->setText(full.substr(0, 63)));
    type("ab"); // a fits, b does not
    TEditor::editorDialog = &TEditor::defEditorDialog;
    EXPECT_EQ(text(), "a" + full.substr(0, 63));
    EXPECT_EQ(outOfMemoryReports, 1);
    EXPECT_FALSE(e->setText(full + "y"));
}

TEST_F(EditingTest, TheClipboardTakesCutsAndPasteConvertsLineEnds) {
    auto clip = std::make_unique<TEditor>(TRect(0, 0, 20, 5), nullptr, nullptr, nullptr, 16);
    TEditor::clipboard = clip.get();
    e->setText("a\nb\nc");
    key(kbDown, kbShift);
    key(kbDown, kbShift);
    key(kbShiftDel);
    EXPECT_EQ(text(), "c");
    EXPECT_EQ(clip->getText(), "a\nb\n");
    // Into a CR LF text the pasted lines end in CR LF.
    auto dos = std::make_unique<TEditor>(TRect(0, 0, 20, 5), nullptr, nullptr, nullptr, 64);
    dos->setText("x\r\n");
    TEvent paste = TEvent::key(kbShiftIns);
    dos->handleEvent(paste);
    EXPECT_EQ(dos->getText(), "a\r\nb\r\nx\r\n");
    // A cut larger than the room left replaces what the clipboard held.
    e->setText("0123456789ABCDEF");
    key(kbCtrlEnd, kbShift);
    key(kbCtrlIns);
    EXPECT_EQ(clip->getText(), "0123456789ABCDEF");
    EXPECT_EQ(text(), "0123456789ABCDEF");
    TEditor::clipboard = nullptr;
    key(kbShiftDel); // no clipboard: nothing is cut
    EXPECT_EQ(text(), "0123456789ABCDEF");
}

TEST_F(EditingTest, PagesAndLongLinesScrollTheView) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    e = std::make_unique<TEditor>(TRect(0, 0, 20, 5), nullptr, nullptr, nullptr, 1024);
    ASSERT_TRUE(e->setText(text));
    key(kbPgDn);
    EXPECT_EQ(e->curPos.y, 4);
    EXPECT_EQ(e->delta.y, 4);
    key(kbCtrlEnd);
    EXPECT_EQ(e->curPos.y, 20);
    EXPECT_EQ(e->delta.y, 16);
    e->setText(std::string(30, 'w'));
    key(kbEnd);
    EXPECT_EQ(e->curPos.x, 30);
    EXPECT_EQ(e->delta.x, 11); // the cursor stays in the 20 columns
    key(kbHome);
    EXPECT_EQ(e->delta.x, 0);
}
