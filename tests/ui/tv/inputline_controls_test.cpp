// Input lines: select-all on focus, the length limit in bytes that never
// splits a UTF-8 character, the editing keys, scrolling, the mouse, the
// look, and the masked line for pass phrases.
#include "controls_fixture.h"
#include <cstring>

namespace {

// The fixture works on a queued script. make builds the dialog and load fills the line at once,
// while the hb calls only queue events and checks. The queue runs when finish starts the dialog,
// so a check sees the state left by the events queued before it, and a test has to queue its whole
// script before it calls finish.
class InputLineTest : public ControlsTest {
protected:
    // A dialog whose first control is an input line of the given width and
    // record size, followed by an OK button.
    TInputLine* make(int width, int maxLen, bool masked = false) {
        d = dialog(TRect(5, 2, 70, 12));
        TRect r(2, 2, 2 + width, 3);
        line = masked ? new TMaskedInputLine(r, maxLen) : new TInputLine(r, maxLen);
        ok = new TButton(TRect(2, 6, 12, 8), "O~K~", cmOK, bfDefault);
        d->insert(line);
        d->insert(ok);
        return line;
    }
    void load(const char* text) {
        // The buffer starts zeroed and the copy stops one byte short, so the record ends in a NUL
        // even when the text is too long. That cut counts bytes and could fall inside a character.
        std::vector<char> rec(line->dataSize(), 0);
        std::strncpy(rec.data(), text, rec.size() - 1);
        line->setData(rec.data());
    }
    // Runs the queued script, ends the dialog with Enter and returns the
    // line's record as a string.
    std::string finish() {
        // Enter has to pass through the line to the default button, whose cmOK ends the dialog.
        // The record is read after the run, so the dialog must still exist then.
        hb->key(kbEnter);
        EXPECT_EQ(run(d), cmOK);
        // Filled with 'Z' so that a last byte getData did not write shows up as a failure instead
        // of passing for a NUL.
        std::vector<char> rec(line->dataSize(), 'Z');
        line->getData(rec.data());
        EXPECT_EQ(rec.back(), '\0') << "the record keeps room for the NUL";
        return std::string(rec.data());
    }
    std::string shown() const { return rowOf(d, line); }
    // Column 0 of the line is the left arrow's, so a cursor before the first visible character
    // gives 1.
    int cursorColumn() const { return hb->cursorPos().x - screenPos(d, line).x; }

    TDialog* d = nullptr;
    TInputLine* line = nullptr;
    TButton* ok = nullptr;
};

TEST_F(InputLineTest, GettingTheFocusSelectsAllAndTypingReplacesIt) {
    make(30, 128);
    load("default id");
    hb->check([&] {
        EXPECT_EQ(line->selStart, 0);
        // "default id" is ten bytes, drawn in columns 1 to 10. Column 11 is the first cell past
        // the selection, and the cursor stands there.
        EXPECT_EQ(line->selEnd, 10);
        EXPECT_EQ(attrOf(d, line, 1), 0x2F);
        EXPECT_EQ(attrOf(d, line, 10), 0x2F);
        EXPECT_EQ(attrOf(d, line, 11), 0x1F);
        EXPECT_EQ(cursorColumn(), 11);
    });
    hb->type("Bob");
    hb->check([&] { EXPECT_EQ(attrOf(d, line, 1), 0x1F); });
    hb->key(kbTab);
    hb->check([&] {
        EXPECT_EQ(line->selStart, line->selEnd);
        EXPECT_EQ(attrOf(d, line, 1), 0x1F);
    });
    // Coming back selects all of "Bob", bytes 0 to 3, which is why "Carol" replaces it instead of
    // being added to it.
    hb->key(kbShiftTab);
    hb->check([&] {
        EXPECT_EQ(line->selStart, 0);
        EXPECT_EQ(line->selEnd, 3);
    });
    hb->type("Carol");
    EXPECT_EQ(finish(), "Carol");
}

struct LimitCase {
    const char* name;
    int maxLen;
    std::string typed;
    std::string expected;
};

TEST_F(InputLineTest, TheLimitCountsTheNulAndNeverSplitsACharacter) {
    // The text may take maxLen - 1 bytes. With a limit of 6, "aé€" needs 1 + 2 + 3 = 6 bytes and
    // loses the "€", yet a "b" after it still fits as the fourth byte. "x😀" is 1 + 4 = 5 bytes and
    // just fits. With a limit of 4, one "日" of three bytes fills the line.
    const std::vector<LimitCase> cases = {
        {"128 holds 127", 128, std::string(200, 'a'), std::string(127, 'a')},
        {"exactly full", 6, "abcde", "abcde"},
        {"a character that does not fit is left out", 6, "aé€", "aé"},
        {"a smaller one after it still fits", 6, "aé€b", "aéb"},
        {"a wide character as a whole", 4, "日本", "日"},
        {"four bytes", 6, "x😀😀", "x😀"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(40, c.maxLen);
        EXPECT_EQ(line->dataSize(), c.maxLen);
        hb->type(c.typed);
        EXPECT_EQ(finish(), c.expected);
    }
}

TEST_F(InputLineTest, ARecordCutInsideACharacterOrWithoutNulIsMadeWhole) {
    make(40, 6);
    char broken[6] = {'a', 'b', '\xE2', '\x82', 0, 0}; // "ab" and half a "€"
    // The last two bytes begin a three-byte character that never ends, so setData has to drop both
    // of them and keep "ab".
    line->setData(broken);
    EXPECT_STREQ(line->data, "ab");
    char full[6] = {'v', 'w', 'x', 'y', 'z', 'q'};
    // All six bytes are text here. The sixth gives way to the NUL, which leaves five characters.
    line->setData(full);
    EXPECT_STREQ(line->data, "vwxyz");
    EXPECT_EQ(finish(), "vwxyz");
}

struct EditCase {
    const char* name;
    std::vector<TEvent> keys;
    std::string expected;
};

// Cases pass either kbShift or kbLeftShift, and both must extend the selection.
TEvent k(ushort code, ushort shift = 0) {
    return TEvent::key(code, shift);
}
TEvent t(const char* s) {
    return TEvent::text(s);
}

// Each case starts from "hello world", all selected, the cursor at the end.
TEST_F(InputLineTest, EditingKeys) {
    // Offsets help to follow the cases: "hello world" is 11 bytes and "world" starts at 6. Left
    // goes from 11 to 10, so "!" lands before the "d". Ctrl+Left goes from 11 to 6, and Ctrl+Right
    // from 0 to 6. Shift+Left shrinks the selection from 0-11 to 0-10, so Del leaves just "d".
    const std::vector<EditCase> cases = {
        {"typing replaces the selection", {t("x")}, "x"},
        {"backspace deletes the selection", {k(kbBack)}, ""},
        {"del deletes the selection", {k(kbDel)}, ""},
        {"left leaves the selection", {k(kbLeft), t("!")}, "hello worl!d"},
        {"end and backspace", {k(kbEnd), k(kbBack)}, "hello worl"},
        {"home and del", {k(kbHome), k(kbDel)}, "ello world"},
        {"right inserts inside", {k(kbHome), k(kbRight), k(kbRight), t("X")}, "heXllo world"},
        {"ctrl+left to the last word", {k(kbCtrlLeft), t("big ")}, "hello big world"},
        {"ctrl+right to the next word", {k(kbHome), k(kbCtrlRight), t("_")}, "hello _world"},
        {"ctrl+y clears", {k(kbCtrlY)}, ""},
        {"shift+right selects",
         {k(kbHome), k(kbRight, kbShift), k(kbRight, kbShift), k(kbRight, kbShift),
          k(kbRight, kbShift), k(kbRight, kbShift), t("J")},
         "J world"},
        {"shift+left shrinks select-all", {k(kbLeft, kbLeftShift), k(kbDel)}, "d"},
        {"shift+home from the middle", {k(kbEnd), k(kbLeft), k(kbHome, kbShift), k(kbBack)}, "d"},
        {"ins overwrites", {k(kbIns), k(kbHome), t("J"), t("E")}, "JEllo world"},
        {"ins twice inserts again", {k(kbIns), k(kbIns), k(kbHome), t("J")}, "Jhello world"},
        {"overwrite at the end appends", {k(kbIns), k(kbEnd), t("s")}, "hello worlds"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new line that starts in insert mode: "ins overwrites" ends in
        // overwrite mode, and the case after it expects two presses of Ins to lead back to
        // inserting.
        make(30, 128);
        load("hello world");
        for (const TEvent& e : c.keys)
            hb->post(e);
        EXPECT_EQ(finish(), c.expected);
    }
}

TEST_F(InputLineTest, InsShowsTheBlockCursorOfOverwriting) {
    make(30, 128);
    // cursorBlock is a static of TScreen, not a field of the line, so the starting shape is
    // checked before Ins changes it.
    hb->check([&] { EXPECT_FALSE(TScreen::cursorBlock); });
    hb->key(kbIns);
    hb->check([&] {
        EXPECT_TRUE(TScreen::cursorBlock);
        EXPECT_TRUE(hb->cursorShown());
    });
    finish();
}

TEST_F(InputLineTest, TheCursorMovesAndDeletesWholeCharacters) {
    make(30, 128);
    load("aé€日b");
    hb->key(kbEnd);
    hb->key(kbLeft);
    hb->check([&] {
        // curPos counts bytes: 1 + 2 + 3 + 3 = 9 for the four characters before "b".
        EXPECT_EQ(line->curPos, 9);       // before "b"
        EXPECT_EQ(cursorColumn(), 1 + 5); // a, é, € one cell each, 日 two
    });
    // Left steps over the "日" to byte 6. Backspace then removes the three bytes of the "€",
    // leaving the cursor at byte 3 and column 1 + 2 = 3.
    hb->key(kbLeft);
    hb->key(kbBack); // the "€"
    hb->check([&] {
        EXPECT_EQ(cursorColumn(), 3);
        // substr counts bytes: the blank, "a", two for "é", three for "日" and "b" make 8.
        EXPECT_EQ(shown().substr(0, 8), " aé日b");
    });
    hb->key(kbDel); // the "日"
    EXPECT_EQ(finish(), "aéb");
}

TEST_F(InputLineTest, TheTextScrollsToKeepTheCursorInTheField) {
    make(12, 128); // ten cells of text between the arrow columns
    // Of the 15 letters the last ten stay visible. At the end of the text the cursor may stand in
    // column 11, since no right arrow is needed there.
    hb->type("abcdefghijklmno");
    hb->check([&] {
        EXPECT_EQ(shown(), "◄fghijklmno ");
        EXPECT_EQ(attrOf(d, line, 0), 0x1A);
        EXPECT_EQ(attrOf(d, line, 1), 0x1F);
        EXPECT_EQ(cursorColumn(), 11);
    });
    hb->key(kbHome);
    hb->check([&] {
        EXPECT_EQ(shown(), " abcdefghij►");
        EXPECT_EQ(attrOf(d, line, 11), 0x1A);
        EXPECT_EQ(cursorColumn(), 1);
    });
    // Ten steps put the cursor before "k". More text follows, so column 11 holds the arrow and the
    // cursor may not go there. The text scrolls by one cell instead, giving column 1 + 10 - 1 =
    // 10.
    for (int i = 0; i < 10; i++)
        hb->key(kbRight);
    hb->check([&] {
        EXPECT_EQ(line->curPos, 10);
        EXPECT_EQ(shown(), "◄bcdefghijk►");
        EXPECT_EQ(cursorColumn(), 10);
    });
    // Clearing must undo the scrolling too, or the left arrow would remain.
    hb->key(kbCtrlY);
    hb->check([&] { EXPECT_EQ(shown(), "            "); });
    finish();
}

TEST_F(InputLineTest, WideCharactersScrollWhole) {
    make(7, 128); // five cells
    hb->type("日本語");
    hb->check([&] {
        // Six cells do not fit in five: the first character scrolls away.
        EXPECT_EQ(shown(), "◄本語  ");
        EXPECT_EQ(cursorColumn(), 5);
    });
    EXPECT_EQ(finish(), "日本語");
}

TEST_F(InputLineTest, AClickPlacesTheCursorAndADoubleClickSelectsAll) {
    make(30, 128);
    load("hello world");
    // Column 4 less the arrow column is offset 3. The click also drops the select-all, so "p" is
    // inserted and gives "helplo world", the 12 bytes selected below.
    hb->click(screenPos(d, line, TPoint(4, 0)));
    hb->check([&] {
        EXPECT_EQ(line->curPos, 3);
        EXPECT_EQ(line->selStart, line->selEnd);
    });
    hb->type("p");
    hb->click(screenPos(d, line, TPoint(4, 0)), mbLeftButton, true);
    hb->check([&] {
        EXPECT_EQ(line->selStart, 0);
        EXPECT_EQ(line->selEnd, 12);
    });
    hb->key(kbTab);
    // A click from another control focuses the line and places the cursor.
    hb->click(screenPos(d, line, TPoint(2, 0)));
    hb->check([&] {
        EXPECT_EQ(d->current, line);
        EXPECT_EQ(line->curPos, 1);
    });
    hb->type("-");
    EXPECT_EQ(finish(), "h-elplo world");
}

TEST_F(InputLineTest, DraggingTheMouseSelects) {
    make(30, 128);
    load("hello world");
    // The press in column 1 anchors the selection at offset 0 and the move to column 6 extends it
    // to 5. The release passes 0 because no button is held any more.
    hb->post(TEvent::mouseEvent(evMouseDown, screenPos(d, line, TPoint(1, 0))));
    hb->post(TEvent::mouseEvent(evMouseMove, screenPos(d, line, TPoint(6, 0)), mbLeftButton,
                                meMouseMoved));
    hb->post(TEvent::mouseEvent(evMouseUp, screenPos(d, line, TPoint(6, 0)), 0));
    hb->check([&] {
        EXPECT_EQ(line->selStart, 0);
        EXPECT_EQ(line->selEnd, 5);
        EXPECT_EQ(attrOf(d, line, 5), 0x2F);
        EXPECT_EQ(attrOf(d, line, 6), 0x1F);
    });
    hb->type("HELLO");
    EXPECT_EQ(finish(), "HELLO world");
}

TEST_F(InputLineTest, TheMaskedLineShowsOneStarPerCharacterAndNeverTheText) {
    make(20, 64, true);
    load("pass phrase");
    hb->check([&] {
        EXPECT_EQ(shown(), " *********** " + std::string(7, ' '));
        EXPECT_EQ(hb->find("pass"), TPoint(-1, -1));
        EXPECT_EQ(attrOf(d, line, 1), 0x2F);
    });
    hb->key(kbEnd);
    hb->type("ü日");
    hb->check([&] {
        // A wide character is one star too: the screen tells nothing of it.
        EXPECT_EQ(shown(), " ************* " + std::string(5, ' '));
        EXPECT_EQ(cursorColumn(), 14);
    });
    // A stop at the space would give away where a word begins.
    hb->key(kbCtrlLeft); // no stop at the space: straight to the start
    hb->check([&] { EXPECT_EQ(line->curPos, 0); });
    hb->key(kbDel);
    // getData returns the real text, not the stars. Del took the "p" at the start.
    EXPECT_EQ(finish(), "ass phraseü日");
}

} // namespace
