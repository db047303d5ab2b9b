// Message boxes: titles by kind, buttons and their geometry, the text and
// how a long one makes the box grow, and what each way out returns.
#include "controls_fixture.h"
#include <functional>
#include <sstream>

namespace {

// The classic box: 40x9 in the middle of an 80x25 screen.
const int boxLeft = 20, boxTop = 8, boxRight = 59, boxBottom = 16;

using MessageBoxTest = ControlsTest;

// The blanks around each title are part of the expected text: they separate it from the frame
// line.
struct TitleCase {
    ushort kind;
    const char* title;
};

TEST_F(MessageBoxTest, TheTitleFollowsTheKind) {
    const std::vector<TitleCase> cases = {{mfWarning, " Warning "},
                                          {mfError, " Error "},
                                          {mfInformation, " Information "},
                                          {mfConfirmation, " Confirm "}};
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Only queued here. It runs inside the messageBox call below, in the same turn of the
        // loop, so capturing c by reference is fine.
        hb->check([&] {
            const std::string top = hb->text(boxLeft, boxTop, 40);
            EXPECT_EQ(top.find(c.title) != std::string::npos, true) << top;
            EXPECT_EQ(hb->attr(boxLeft, boxTop), 0x7F);
        });
        hb->key(kbEnter);
        EXPECT_EQ(messageBox("Text", c.kind | mfOKButton), cmOK);
    }
}

TEST_F(MessageBoxTest, TheBoxIsCentredWithTheTextAtColumnThreeRowTwo) {
    // Counted before the box opens and compared after it closes, to show that messageBox takes its
    // view off the desktop again.
    const size_t before = TProgram::deskTop->subviews.size();
    hb->check([&] {
        EXPECT_EQ(hb->ch(boxLeft, boxTop), U'╔');
        EXPECT_EQ(hb->ch(boxRight, boxBottom), U'╝');
        EXPECT_EQ(hb->ch(boxLeft - 1, boxTop), U'░');
        EXPECT_EQ(hb->ch(boxRight + 1, boxTop), U'░');
        EXPECT_EQ(hb->text(boxLeft + 3, boxTop + 2, 24), "Please Specify A User_Id");
        EXPECT_EQ(hb->attr(boxLeft + 3, boxTop + 2), 0x70);
        EXPECT_EQ(hb->text(boxLeft + 1, boxTop + 1, 38), std::string(38, ' '));
    });
    hb->key(kbEnter);
    // messageBox returns only when the box is closed, so the checks and the closing key must be in
    // the queue before the call.
    EXPECT_EQ(messageBox("Please Specify A User_Id", mfError | mfOKButton), cmOK);
    EXPECT_EQ(TProgram::deskTop->subviews.size(), before) << "the box is gone";
}

TEST_F(MessageBoxTest, ButtonsAreTenWideTwoApartCentredThreeRowsAboveTheBottom) {
    // The box is 9 rows high, so size.y - 3 is its row 6, which is screen row 8 + 6 = 14.
    const int row = boxBottom - 2; // the box's row size.y - 3
    hb->check([&] {
        // Three buttons and two gaps take 3 * 10 + 2 * 2 = 34 of the 40 columns. Half of the other
        // 6 is the left margin of 3, and each further button starts 12 columns on, at 15 and 27.
        // The tenth column of a button is its shadow.
        EXPECT_EQ(hb->text(boxLeft + 3, row, 10), "   Yes   ▄");
        EXPECT_EQ(hb->text(boxLeft + 15, row, 10), "    No   ▄");
        EXPECT_EQ(hb->text(boxLeft + 27, row, 10), "  Cancel ▄");
        EXPECT_EQ(hb->text(boxLeft + 3, row + 1, 10), "  ▀▀▀▀▀▀▀▀");
        EXPECT_EQ(hb->text(boxLeft + 1, row, 2), "  ");
        EXPECT_EQ(hb->text(boxLeft + 37, row, 2), "  ");
        // The first button has the focus; Cancel has no hot letter.
        EXPECT_EQ(hb->attr(boxLeft + 4, row), 0x2F);
        EXPECT_EQ(hb->attr(boxLeft + 16, row), 0x20);
        // The "N" of "No", four columns into the second button, has the hot letter's colour; the
        // "C" of "Cancel" below has the colour of plain button text.
        EXPECT_EQ(hb->attr(boxLeft + 19, row), 0x2E);
        EXPECT_EQ(hb->attr(boxLeft + 29, row), 0x20);
    });
    hb->key(kbEsc);
    EXPECT_EQ(messageBox("Save untitled file?", mfInformation | mfYesNoCancel), cmCancel);
}

TEST_F(MessageBoxTest, OneOkButtonSitsInTheMiddle) {
    // One button leaves 40 - 10 = 30 columns free, so it starts at column 15.
    hb->check([&] { EXPECT_EQ(hb->text(boxLeft + 15, boxBottom - 2, 10), "    OK   ▄"); });
    hb->key(kbEsc);
    // Esc gives cmCancel even though the box has no Cancel button, so callers must expect it from
    // any box.
    EXPECT_EQ(messageBox("x", mfError | mfOKButton), cmCancel);
}

struct ResultCase {
    const char* name;
    ushort options;
    // Queues the input for one case. It has to contain something that closes the box, since the
    // messageBox call that follows waits for that.
    std::function<void(THeadlessBackend*)> script;
    ushort result;
};

TEST_F(MessageBoxTest, ReturnsTheCommandOfTheButtonPressed) {
    const int row = boxBottom - 2;
    // The buttons stand in the order Yes, No, Cancel with the focus on Yes, so Tab reaches No and
    // Shift-Tab wraps to Cancel. The click at column 29 falls inside Cancel, which covers columns
    // 27 to 36. The close icon answers cmCancel like Esc, even in a box with just OK.
    const std::vector<ResultCase> cases = {
        {"Enter on the first", mfYesNoCancel, [](THeadlessBackend* hb) { hb->key(kbEnter); },
         cmYes},
        {"Tab and Enter", mfYesNoCancel,
         [](THeadlessBackend* hb) {
             hb->key(kbTab);
             hb->key(kbEnter);
         },
         cmNo},
        {"Shift-Tab wraps to Cancel", mfYesNoCancel,
         [](THeadlessBackend* hb) {
             hb->key(kbShiftTab);
             hb->key(kbEnter);
         },
         cmCancel},
        {"Esc", mfYesNoCancel, [](THeadlessBackend* hb) { hb->key(kbEsc); }, cmCancel},
        {"a plain hot letter", mfYesNoCancel, [](THeadlessBackend* hb) { hb->type("n"); }, cmNo},
        {"an Alt hot key", mfYesNoCancel, [](THeadlessBackend* hb) { hb->key(kbAltN); }, cmNo},
        {"a click", mfYesNoCancel,
         [row](THeadlessBackend* hb) { hb->click(TPoint(boxLeft + 29, row)); }, cmCancel},
        {"OK with Enter", mfOKButton, [](THeadlessBackend* hb) { hb->key(kbEnter); }, cmOK},
        {"OK by its letter", mfOKButton, [](THeadlessBackend* hb) { hb->type("k"); }, cmOK},
        {"space on Cancel", mfOKCancel,
         [](THeadlessBackend* hb) {
             hb->key(kbTab);
             hb->type(" ");
         },
         cmCancel},
        {"the close icon", mfOKButton,
         [](THeadlessBackend* hb) { hb->click(TPoint(boxLeft + 3, boxTop)); }, cmCancel},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(hb);
        EXPECT_EQ(messageBox("Question?", mfConfirmation | c.options), c.result);
        // An event left over from one case would be played into the next box, so each script must
        // be used up.
        EXPECT_TRUE(hb->idle());
    }
}

TEST_F(MessageBoxTest, ALongTextWrapsAtThirtyFiveColumnsAndMakesTheBoxTaller) {
    std::string text;
    for (int i = 0; i < 30; i++)
        text += "word" + std::to_string(i) + " ";
    const auto lines = TStaticText::wrap(text, 35);
    // Four lines still fit in the classic box of 4 + 5 = 9 rows. Only a longer text makes it grow.
    ASSERT_GT(lines.size(), 4u);
    const int height = int(lines.size()) + 5;
    // The desktop has 23 rows and starts at row 1, below the menu bar. The classic height of 9
    // gives 1 + 14 / 2 = 8, which is boxTop.
    const int top = 1 + (23 - height) / 2;
    hb->check([&] {
        EXPECT_EQ(hb->ch(boxLeft, top), U'╔');
        EXPECT_EQ(hb->ch(boxLeft, top + height - 1), U'╚');
        EXPECT_EQ(hb->ch(boxRight, top + height - 1), U'╝');
        std::string shown;
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string row = hb->text(boxLeft + 3, top + 2 + int(i), 35);
            EXPECT_EQ(row.substr(0, lines[i].text.size()), lines[i].text);
            // The added blank ends a word that fills its row to the last column. The search below
            // looks for each word with a blank after it, so that "word1" is not found in "word10".
            shown += row + " ";
        }
        for (int i = 0; i < 30; i++)
            EXPECT_NE(shown.find("word" + std::to_string(i) + " "), std::string::npos) << i;
        EXPECT_EQ(hb->text(boxLeft + 15, top + height - 3, 10), "    OK   ▄");
    });
    hb->key(kbEnter);
    EXPECT_EQ(messageBox(text.c_str(), mfError | mfOKButton), cmOK);
}

TEST_F(MessageBoxTest, ATextLongerThanTheScreenIsHighGrowsWiderInsteadOfBeingCut) {
    std::string text;
    // Wrapped at 35 columns these words take 19 lines, and with the 5 other rows the box would
    // need 24 of the 23 available. It has to become wider to show them all.
    for (int i = 0; i < 150; i++)
        text += "w" + std::to_string(i) + " ";
    hb->check([&] {
        std::string screen;
        // Reads every desktop row, since the test does not assume where the wider box lies.
        // Searching with a blank on both sides keeps "w1" apart from "w10".
        for (int y = 1; y < 24; y++)
            screen += hb->row(y) + " ";
        for (int i = 0; i < 150; i++)
            EXPECT_NE(screen.find(" w" + std::to_string(i) + " "), std::string::npos) << i;
        EXPECT_NE(screen.find(" OK "), std::string::npos);
    });
    hb->key(kbEnter);
    EXPECT_EQ(messageBox(text.c_str(), mfError | mfOKButton), cmOK);
}

TEST_F(MessageBoxTest, AllFourButtonsFitAndTheFormattedFormWorks) {
    // Four buttons need 4 * 10 + 3 * 2 = 46 columns, more than the classic 40, so positions are
    // found by searching instead of being taken from boxLeft.
    hb->check([&] {
        EXPECT_NE(hb->find("Error reading file notes.txt."), TPoint(-1, -1));
        for (const char* b : {"Yes", "No", "OK", "Cancel"})
            EXPECT_NE(hb->find(b), TPoint(-1, -1)) << b;
        const TPoint yes = hb->find("Yes"), cancel = hb->find("Cancel");
        EXPECT_EQ(cancel.y, yes.y);
        // Cancel's button is three buttons of 10 and gaps of 2 further on;
        // its text starts one column nearer the button's edge than "Yes".
        EXPECT_EQ(cancel.x - yes.x, 3 * 12 - 1);
    });
    hb->key(kbEsc);
    // In this form the options come first, followed by a printf-style format and its arguments.
    EXPECT_EQ(messageBox(mfWarning | mfYesButton | mfNoButton | mfOKButton | mfCancelButton,
                         "Error reading file %s.", "notes.txt"),
              cmCancel);
}

TEST_F(MessageBoxTest, ALineStartingWithCharacterThreeIsCentred) {
    hb->check([&] {
        // "Velum" is 5 cells in 35: 15 blanks before it.
        EXPECT_EQ(hb->text(boxLeft + 3, boxTop + 2, 20), std::string(15, ' ') + "Velum");
        EXPECT_EQ(hb->text(boxLeft + 3, boxTop + 3, 4), "left");
    });
    hb->key(kbEnter);
    // "\3" is an octal escape that takes up to three octal digits. "V" is not one, so it ends
    // there; a text starting with a digit from 0 to 7 would need the escape written as "\003".
    EXPECT_EQ(messageBox("\3Velum\nleft", mfInformation | mfOKButton), cmOK);
}

} // namespace
