// The menu bar and its boxes on a headless screen: the look, the keys, the
// mouse, item hot keys, and modal dialogs keeping those keys to themselves.
#include "recording_dialog.h"
#include "tv/headless.h"
#include "tv/tv.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Numbered from 100 to stay above cmQuit, because picked() tells the two kinds apart by that
// bound.
const ushort cmOpenFile = 100, cmNewFile = 101, cmUndoIt = 102, cmCopyIt = 103, cmClearIt = 104,
             cmAboutIt = 105;

// The commands in the order in which MenuApp::handleEvent met them. The vector outlives each
// application, so SetUp has to clear it or a test would see the commands of the one before.
std::vector<ushort> issued;

// Three submenus built the way an application builds them, with a hinted
// item, an item without a hint, separators and two items sharing a letter.
class MenuApp : public TApplication {
public:
    // TProgInit is a virtual base, so the most derived class has to initialise it. The functions
    // named here create the parts of the screen.
    MenuApp()
        : TProgInit(&MenuApp::initStatusLine, &MenuApp::initMenuBar, &TProgram::initDeskTop) {}

    static TMenuBar* initMenuBar(TRect r) {
        // The bottom edge is exclusive, so this leaves a height of one row.
        r.b.y = r.a.y + 1;
        // The + operators group from the left: an item joins the submenu added last, and a further
        // submenu becomes the next title. Exit therefore belongs to File, and Undo, which follows
        // the Edit submenu, to Edit. Moving a line moves the item to another box.
        return new TMenuBar(
            r, *new TSubMenu("~F~ile", kbAltF) +
                   *new TMenuItem("~O~pen", cmOpenFile, kbF3, hcNoContext, "F3") +
                   *new TMenuItem("~N~ew", cmNewFile, kbF4, hcNoContext, "F4") + newLine() +
                   *new TMenuItem("E~x~it", cmQuit, kbAltX, hcNoContext, "Alt-X") +
                   *new TSubMenu("~E~dit", kbAltE) + *new TMenuItem("~U~ndo", cmUndoIt, kbNoKey) +
                   *new TMenuItem("~C~opy", cmCopyIt, kbCtrlIns, hcNoContext, "Ctrl-Ins") +
                   newLine() +
                   *new TMenuItem("~C~lear", cmClearIt, kbCtrlDel, hcNoContext, "Ctrl-Del") +
                   *new TSubMenu("~H~elp", kbAltH) + *new TMenuItem("~A~bout", cmAboutIt, kbNoKey));
    }
    static TStatusLine* initStatusLine(TRect r) {
        // Keeps the bottom row only. The one definition below spans the help contexts 0 to 0xFFFF,
        // so its item is shown in each of them.
        r.a.y = r.b.y - 1;
        return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) +
                                      *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit));
    }

    void handleEvent(TEvent& e) override {
        // Recorded before the base class handles the event, which may clear it and so lose the
        // command.
        if (e.what == evCommand)
            issued.push_back(e.message.command);
        TApplication::handleEvent(e);
    }
};

const std::string desktopRow(80, ' ');

// The File box at (0, 1), 17 columns wide: the blank column outside the
// frame on either side belongs to the box.
// clang-format off
const char* const fileBox[] = {
    " ┌─────────────┐ ",
    " │ Open     F3 │ ",
    " │ New      F4 │ ",
    " ├─────────────┤ ",
    " │ Exit  Alt-X │ ",
    " └─────────────┘ ",
};
// clang-format on

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        issued.clear();
        // The backend has to be in place before the application that draws on it is built.
        hb = THeadlessBackend::install();
        app = new MenuApp;
    }
    void TearDown() override { delete app; }

    // Runs the queued script, then quits with Alt-X unless the script did.
    void run() {
        // Alt-X goes in behind everything queued so far, so the loop ends once the script is used
        // up. Tests whose script quits by itself call app->run() directly; the extra key would be
        // left over and idle() would fail.
        hb->key(kbAltX);
        app->run();
    }
    // The commands of the test's items that reached the application.
    std::vector<ushort> picked() const {
        // Filters out cmQuit, which run() causes in each test that uses it. The order is kept, so
        // a test can compare a sequence of picks.
        std::vector<ushort> out;
        for (ushort c : issued)
            if (c >= cmOpenFile)
                out.push_back(c);
        return out;
    }
    // Queues a single mouse event, for drags that hb->click cannot express. A release is posted
    // with buttons 0.
    void mouse(ushort what, TPoint where, uchar buttons = mbLeftButton) {
        hb->post(TEvent::mouseEvent(what, where, buttons));
    }
    // Looks at the first ten columns only. An open File box, columns 0 to 16, covers all of them
    // and an Edit box covers those from 6 on.
    bool desktopShownAt(int y) const { return hb->text(0, y, 80).find("░░░░░░░░░░") == 0; }

    THeadlessBackend* hb = nullptr;
    MenuApp* app = nullptr;
};

TEST_F(MenusTest, BarShowsPaddedTitlesFromColumnOneWithRedHotLetters) {
    hb->check([&] {
        // Each title has a blank on either side, so File takes columns 1 to 6, Edit 7 to 12 and
        // Help 13 to 18. The 19 columns up to there and 61 blanks fill the row of 80.
        EXPECT_EQ(hb->row(0), "  File  Edit  Help " + std::string(61, ' '));
        for (int x : {0, 1, 3, 6, 7, 79})
            EXPECT_EQ(hb->attr(x, 0), 0x70) << "column " << x;
        // The hot letters F, E and H, one column in from the start of each title.
        for (int x : {2, 8, 14})
            EXPECT_EQ(hb->attr(x, 0), 0x74) << "column " << x;
    });
    run();
    EXPECT_TRUE(hb->idle());
}

TEST_F(MenusTest, AltLetterDropsTheBoxUnderItsTitleWithTheFirstItemHighlighted) {
    hb->key(kbAltF);
    hb->check([&] {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(hb->text(0, 1 + i, 17), fileBox[i]) << "row " << 1 + i;
        // The title stays highlighted while its box is open.
        EXPECT_EQ(hb->attr(1, 0), 0x20);
        EXPECT_EQ(hb->attr(2, 0), 0x24);
        // Column 6 is the blank after "File": the highlight includes the padding on both sides.
        // Column 8, the E of Edit, keeps its normal colour.
        EXPECT_EQ(hb->attr(6, 0), 0x20);
        EXPECT_EQ(hb->attr(8, 0), 0x74);
        // Frame and outer blanks 0x70; the highlight spans the inner columns.
        EXPECT_EQ(hb->attr(0, 2), 0x70);
        EXPECT_EQ(hb->attr(1, 2), 0x70);
        // The inner columns run from 2 to 14, between the frame at 1 and 15, so the hint at 12 is
        // highlighted with the text. The hot letter at 3 has its own colour and is checked apart.
        for (int x : {2, 4, 12, 14})
            EXPECT_EQ(hb->attr(x, 2), 0x20) << "column " << x;
        EXPECT_EQ(hb->attr(3, 2), 0x24);
        EXPECT_EQ(hb->attr(15, 2), 0x70);
        // The second item, New, is not selected: red letter, plain text and plain hint.
        EXPECT_EQ(hb->attr(3, 3), 0x74);
        EXPECT_EQ(hb->attr(4, 3), 0x70);
        EXPECT_EQ(hb->attr(12, 3), 0x70);
        // Shadow: two columns right, one row down, dimmed characters.
        EXPECT_EQ(hb->attr(17, 2), 0x08);
        EXPECT_EQ(hb->attr(18, 6), 0x08);
        EXPECT_EQ(hb->attr(2, 7), 0x08);
        EXPECT_EQ(hb->ch(17, 2), U'░');
        // The shadow is offset, so the cell right of the box's top row and the one under its
        // second column are still plain desktop.
        EXPECT_EQ(hb->attr(17, 1), 0x71);
        EXPECT_EQ(hb->attr(1, 7), 0x71);
    });
    // Pressed while the File box is open, so this also shows that the first box is taken away: its
    // corner at (1, 1) is desktop again and its title loses the highlight.
    hb->key(kbAltE);
    hb->check([&] {
        // One column left of the title's highlight (which starts at 7).
        EXPECT_EQ(hb->text(6, 1, 3), " ┌─");
        EXPECT_EQ(hb->text(6, 2, 10), " │ Undo   ");
        EXPECT_EQ(hb->attr(9, 2), 0x24);
        EXPECT_EQ(hb->ch(1, 1), U'░');
        EXPECT_EQ(hb->attr(1, 0), 0x70);
        EXPECT_EQ(hb->attr(7, 0), 0x20);
    });
    run();
    EXPECT_TRUE(picked().empty());
}

TEST_F(MenusTest, BoxWidthFollowsTheLongestTextAndHint) {
    hb->key(kbAltE);
    hb->check([&] {
        // "Clear" 5 + 6 + "Ctrl-Del" 8 + 2 = 21 columns.
        EXPECT_EQ(hb->text(6, 1, 21), " ┌─────────────────┐ ");
        // Copy is one letter shorter than Clear, so it gets one more blank; the hints end in the
        // same column.
        EXPECT_EQ(hb->text(6, 3, 21), " │ Copy   Ctrl-Ins │ ");
        EXPECT_EQ(hb->text(6, 4, 21), " ├─────────────────┤ ");
        EXPECT_EQ(hb->text(6, 6, 21), " └─────────────────┘ ");
    });
    hb->key(kbAltH);
    hb->check([&] {
        // Without a hint only the text counts: "About" 5 + 6 = 11 columns. The box begins at 12,
        // one left of the title's highlight.
        EXPECT_EQ(hb->text(12, 1, 11), " ┌───────┐ ");
        EXPECT_EQ(hb->text(12, 2, 11), " │ About │ ");
        EXPECT_EQ(hb->text(12, 3, 11), " └───────┘ ");
    });
    run();
}

// One script and what must come of it. The field what is printed when the case fails; commands
// leaves out cmQuit, as picked() does, so an empty list means that nothing was picked.
struct KeyCase {
    const char* what;
    std::vector<TEvent> keys;
    std::vector<ushort> commands;
};

TEvent k(ushort code) {
    return TEvent::key(code);
}
// Letters arrive as text events, not as key codes, so the cases need both helpers.
TEvent typed(const char* letter) {
    return TEvent::text(letter);
}

class MenuKeys : public MenusTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, IssueTheCommandOfTheItemReached) {
    // The whole script is queued before the loop starts. Some cases leave a box open at its end,
    // and the Alt-X added by run() must still get through.
    for (const TEvent& e : GetParam().keys)
        hb->post(e);
    run();
    EXPECT_EQ(picked(), GetParam().commands) << GetParam().what;
    EXPECT_TRUE(hb->idle());
}

// The wrapping cases can be followed on the File box, which holds Open, New, a separator and Exit:
// four times Down from Open gives New, Exit, Open, New. A box opened again starts at its first
// item, which is why Esc and Enter after a Down end in Open, not New. After Esc the arrows move
// along the bar without opening anything: Right goes to Edit, the first Down opens it on Undo, the
// second reaches Copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuKeys,
    ::testing::Values(
        KeyCase{"Enter picks the first item", {k(kbAltF), k(kbEnter)}, {cmOpenFile}},
        KeyCase{"Down moves", {k(kbAltF), k(kbDown), k(kbEnter)}, {cmNewFile}},
        KeyCase{"Down skips the separator and wraps",
                {k(kbAltF), k(kbDown), k(kbDown), k(kbDown), k(kbDown), k(kbEnter)},
                {cmNewFile}},
        KeyCase{"Up wraps to the last item", {k(kbAltE), k(kbUp), k(kbEnter)}, {cmClearIt}},
        KeyCase{
            "Up passes over the separator", {k(kbAltE), k(kbUp), k(kbUp), k(kbEnter)}, {cmCopyIt}},
        KeyCase{"End and Home", {k(kbAltE), k(kbEnd), k(kbHome), k(kbEnter)}, {cmUndoIt}},
        KeyCase{"a plain letter picks", {k(kbAltF), typed("n")}, {cmNewFile}},
        KeyCase{"an upper-case letter picks", {k(kbAltF), typed("N")}, {cmNewFile}},
        KeyCase{"the first of two items with one letter", {k(kbAltE), typed("c")}, {cmCopyIt}},
        KeyCase{
            "a letter of no item does nothing", {k(kbAltF), typed("q"), k(kbEnter)}, {cmOpenFile}},
        KeyCase{"Right opens the next submenu", {k(kbAltF), k(kbRight), k(kbEnter)}, {cmUndoIt}},
        KeyCase{"Left wraps to the last submenu", {k(kbAltF), k(kbLeft), k(kbEnter)}, {cmAboutIt}},
        KeyCase{"Right from the last wraps to the first",
                {k(kbAltH), k(kbRight), k(kbDown), k(kbEnter)},
                {cmNewFile}},
        KeyCase{"Alt and another title's letter switches",
                {k(kbAltF), k(kbAltH), typed("a")},
                {cmAboutIt}},
        KeyCase{"Alt and the open title's letter keeps it",
                {k(kbAltF), k(kbDown), k(kbAltF), k(kbEnter)},
                {cmNewFile}},
        KeyCase{"Esc closes the box only; Enter reopens it",
                {k(kbAltF), k(kbDown), k(kbEsc), k(kbEnter), k(kbEnter)},
                {cmOpenFile}},
        KeyCase{"Esc, arrows on the bar, Down opens",
                {k(kbAltF), k(kbEsc), k(kbRight), k(kbDown), k(kbDown), k(kbEnter)},
                {cmCopyIt}},
        KeyCase{"Esc twice leaves the menu", {k(kbAltF), k(kbEsc), k(kbEsc), k(kbEnter)}, {}},
        KeyCase{"a hot key inside an open box", {k(kbAltE), k(kbF4)}, {cmNewFile}},
        KeyCase{
            "an item's hot key from the desktop", {k(kbCtrlDel), k(kbF3)}, {cmClearIt, cmOpenFile}},
        KeyCase{"F10 and letters without Alt do nothing on the desktop",
                {k(kbF10), typed("f"), k(kbEnter)},
                {}},
        KeyCase{"cmMenu highlights the bar; Enter opens the first",
                {TEvent::command(cmMenu), k(kbEnter), k(kbDown), k(kbEnter)},
                {cmNewFile}},
        KeyCase{
            "Alt-X of the status line closes an open menu and quits", {k(kbAltF), k(kbDown)}, {}}));

TEST_F(MenusTest, PickingExitQuitsFromTheMenu) {
    hb->key(kbAltF);
    hb->type("x");
    // No Alt-X is queued, so the loop can end only through the picked item. The comparison uses
    // issued, not picked(), as the command expected here is cmQuit itself.
    app->run();
    EXPECT_EQ(issued, std::vector<ushort>{cmQuit});
    EXPECT_TRUE(hb->idle());
}

TEST_F(MenusTest, HighlightMovesAndTheBoxClosesOneLevelAtATime) {
    hb->key(kbAltF);
    hb->key(kbDown);
    hb->check([&] {
        // Open gets its normal colours back, while New takes the highlight up to its hint at
        // column 12.
        EXPECT_EQ(hb->attr(3, 2), 0x74);
        EXPECT_EQ(hb->attr(4, 2), 0x70);
        EXPECT_EQ(hb->attr(3, 3), 0x24);
        EXPECT_EQ(hb->attr(4, 3), 0x20);
        EXPECT_EQ(hb->attr(12, 3), 0x20);
    });
    hb->key(kbEsc);
    hb->check([&] {
        // Rows 1 and 3 were under the box. The first Esc removes it but the title stays
        // highlighted, so the menu is still active; the second Esc gives that up too.
        EXPECT_TRUE(desktopShownAt(1));
        EXPECT_TRUE(desktopShownAt(3));
        EXPECT_EQ(hb->attr(1, 0), 0x20);
        EXPECT_EQ(hb->attr(2, 0), 0x24);
    });
    hb->key(kbEsc);
    hb->check([&] {
        EXPECT_EQ(hb->attr(1, 0), 0x70);
        EXPECT_EQ(hb->attr(2, 0), 0x74);
    });
    run();
}

TEST_F(MenusTest, ClickOnATitleOpensAndOnAnItemPicks) {
    // Column 9 lies in the Edit title, which spans 7 to 12. In its box Undo is on row 2, so the
    // later click on row 3 hits Copy.
    hb->click({9, 0});
    hb->check([&] {
        EXPECT_EQ(hb->text(6, 2, 10), " │ Undo   ");
        EXPECT_EQ(hb->attr(7, 0), 0x20);
    });
    hb->click({10, 3});
    run();
    EXPECT_EQ(picked(), std::vector<ushort>{cmCopyIt});
}

TEST_F(MenusTest, DraggingHighlightsAndReleasePicks) {
    mouse(evMouseDown, {2, 0});
    // Row 3 is New; the button is still held, so the move only shifts the highlight from Open.
    mouse(evMouseMove, {5, 3});
    hb->check([&] {
        EXPECT_EQ(hb->attr(4, 3), 0x20);
        EXPECT_EQ(hb->attr(4, 2), 0x70);
    });
    // Over the separator nothing is highlighted, and releasing there picks
    // nothing.
    mouse(evMouseMove, {5, 4});
    hb->check([&] {
        EXPECT_EQ(hb->attr(4, 3), 0x70);
        EXPECT_EQ(hb->attr(4, 2), 0x70);
    });
    // Released over the separator, the box stays open, so the next press can go straight to Exit
    // on row 5. That ends the loop, and a single cmQuit in issued shows that the first release
    // issued nothing.
    mouse(evMouseUp, {5, 4}, 0);
    hb->check([&] { EXPECT_EQ(hb->text(0, 1, 17), fileBox[0]); });
    mouse(evMouseDown, {5, 5});
    mouse(evMouseUp, {5, 5}, 0);
    app->run();
    EXPECT_EQ(issued, std::vector<ushort>{cmQuit});
}

TEST_F(MenusTest, DraggingAlongTheBarSwitchesSubmenus) {
    mouse(evMouseDown, {2, 0});
    mouse(evMouseMove, {14, 0});
    // Releasing on a title leaves its box open, which is why the letter typed below still finds
    // About.
    mouse(evMouseUp, {14, 0}, 0);
    hb->check([&] {
        EXPECT_EQ(hb->text(12, 2, 11), " │ About │ ");
        EXPECT_EQ(hb->attr(13, 0), 0x20);
        EXPECT_EQ(hb->attr(1, 0), 0x70);
        // Row 4 was covered by the File box, so it must have been closed when the pointer moved on
        // to Help.
        EXPECT_TRUE(desktopShownAt(4));
    });
    hb->type("a");
    run();
    EXPECT_EQ(picked(), std::vector<ushort>{cmAboutIt});
}

TEST_F(MenusTest, ClickOutsideClosesEverythingAndPicksNothing) {
    hb->click({2, 0});
    // A point on the desktop, away from the bar and the box.
    hb->click({40, 12});
    hb->check([&] {
        EXPECT_TRUE(desktopShownAt(1));
        EXPECT_EQ(hb->attr(1, 0), 0x70);
    });
    // Back on the desktop: Enter no longer reaches a menu.
    hb->key(kbEnter);
    // A click on the empty part of the bar closes an open menu too.
    hb->click({8, 0});
    // The titles end at column 18, so column 60 of the bar belongs to none of them.
    hb->click({60, 0});
    hb->check([&] {
        EXPECT_TRUE(desktopShownAt(1));
        EXPECT_EQ(hb->attr(7, 0), 0x70);
    });
    // And so does a click on the status line beside its items.
    hb->click({14, 0});
    // Row 24 is the status line; its one item stands at the left, far from column 60.
    hb->click({60, 24});
    hb->check([&] {
        EXPECT_TRUE(desktopShownAt(1));
        EXPECT_EQ(hb->attr(13, 0), 0x70);
    });
    run();
    EXPECT_TRUE(picked().empty());
}

TEST_F(MenusTest, AClickOnAStatusItemClosesTheMenuAndIssuesItsCommand) {
    hb->key(kbAltF);
    // This point is on the "Alt-X Exit" item. The one click has to close the open box and also
    // issue cmQuit, since no key is queued that would end the loop.
    hb->click({3, 24});
    app->run();
    EXPECT_EQ(issued, std::vector<ushort>{cmQuit});
    EXPECT_TRUE(hb->idle());
}

// Uses a plain TApplication, whose menu bar has no items here, so neither Alt-F nor the click
// finds a title. Alt-X still ends the loop afterwards.
TEST(EmptyMenuBar, DrawsABlankRowAndIgnoresKeysAndClicks) {
    THeadlessBackend* hb = THeadlessBackend::install();
    TApplication app;
    hb->key(kbAltF);
    hb->click({2, 0});
    hb->check([&] {
        EXPECT_EQ(hb->row(0), std::string(80, ' '));
        EXPECT_EQ(hb->attr(2, 0), 0x70);
        EXPECT_EQ(hb->text(0, 1, 4), "░░░░");
    });
    hb->key(kbAltX);
    app.run();
    EXPECT_TRUE(hb->idle());
}

TEST_F(MenusTest, AModalDialogKeepsMenuKeysFromFiring) {
    auto* d = new RecordingDialog;
    // These four steps would each reach the menu on the bare desktop: two item hot keys, a title
    // key and a click on a title. They are queued before execView, which runs them while the
    // dialog is modal.
    hb->key(kbF3);
    hb->key(kbCtrlIns);
    hb->key(kbAltF);
    hb->click({2, 0});
    hb->check([&] {
        EXPECT_EQ(hb->attr(1, 0), 0x70);
        EXPECT_TRUE(desktopShownAt(2));
    });
    hb->key(kbEsc);
    ushort result = TProgram::deskTop->execView(d);
    EXPECT_EQ(result, cmCancel);
    // Only the two menu commands are counted, because the dialog may record others, such as the
    // one that closes it.
    for (ushort c : {cmOpenFile, cmCopyIt})
        EXPECT_EQ(std::count(d->seen.begin(), d->seen.end(), c), 0) << c;
    // execView has taken the dialog off the desktop but not freed it, so the test does.
    TObject::destroy(d);
    // Once the dialog is gone the same key works again.
    hb->key(kbF3);
    run();
    EXPECT_EQ(picked(), std::vector<ushort>{cmOpenFile});
}

TEST(MenuBuilding, PlusAppendsItemsToTheLastSubmenuAndSubmenusToTheChain) {
    // Read from the left: item 1 and the separator join A, then B is chained behind A, and items 2
    // and 3 join B. The result of the whole expression is still A, the head of the chain.
    TSubMenu& tree = *new TSubMenu("~A~", kbAltA) + *new TMenuItem("~1~", 201, kbNoKey) +
                     newLine() + *new TSubMenu("~B~", kbAltB) +
                     *new TMenuItem("~2~", 202, kbF2, hcNoContext, "F2") +
                     *new TMenuItem("~3~", 203, kbNoKey);
    TMenu menu(tree);
    ASSERT_EQ(menu.items, &tree);
    TMenuItem* b = tree.next;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_STREQ(b->name, "~B~");
    EXPECT_EQ(b->keyCode, kbAltB);
    // A submenu has command 0, and so has a separator below. The command alone therefore does not
    // tell them apart.
    EXPECT_EQ(b->command, 0);

    TMenuItem* a1 = tree.subMenu->items;
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->command, 201);
    ASSERT_NE(a1->next, nullptr);
    EXPECT_TRUE(a1->next->isSeparator());
    EXPECT_EQ(a1->next->command, 0);
    EXPECT_EQ(a1->next->keyCode, kbNoKey);
    // The list of A ends at the separator: what was added after B did not go back to A.
    EXPECT_EQ(a1->next->next, nullptr);

    TMenuItem* b2 = b->subMenu->items;
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->command, 202);
    EXPECT_STREQ(b2->param, "F2");
    ASSERT_NE(b2->next, nullptr);
    EXPECT_EQ(b2->next->command, 203);
    // An item built without a hint has a null param, not an empty string, so it must be tested
    // before use.
    EXPECT_EQ(b2->next->param, nullptr);
    EXPECT_EQ(b2->next->next, nullptr);
}

TEST(MenuBuilding, TextsAreCopied) {
    char text[] = "~O~pen";
    TMenuItem item(text, 1, kbNoKey, hcNoContext, "F3");
    // Changes the caller's buffer to "~X~pen" after the item was built; an item that kept the
    // pointer would show it.
    text[1] = 'X';
    EXPECT_STREQ(item.name, "~O~pen");
}

TEST(MenuBoxGeometry, StaysInsideTheRoomItIsGiven) {
    TMenu menu(*new TMenuItem("~L~ong item text", 1, kbNoKey) +
               *new TMenuItem("~S~hort", 2, kbF2, hcNoContext, "F2"));
    // Width 14 + 6 = 20, height 2 items + 2.
    EXPECT_EQ(TMenuBox::boxRect(TRect(5, 1, 80, 25), &menu), TRect(5, 1, 25, 5));
    // From column 70 a width of 20 would end at 90, so the box moves left to 60 and keeps its
    // width. Below, starting at row 22 with a height of 4 would end at 26, so it moves up to 21.
    EXPECT_EQ(TMenuBox::boxRect(TRect(70, 1, 80, 25), &menu), TRect(60, 1, 80, 5));
    EXPECT_EQ(TMenuBox::boxRect(TRect(0, 22, 80, 25), &menu), TRect(0, 21, 20, 25));
    // A start left of the room is moved to column 0, again without narrowing the box.
    EXPECT_EQ(TMenuBox::boxRect(TRect(-1, 1, 80, 25), &menu), TRect(0, 1, 20, 5));
    // Ten columns at least, even for a short item.
    TMenu small(*new TMenuItem("~A~b", 1, kbNoKey));
    // "Ab" would need 2 + 6 = 8 columns and is widened to 10. One item and the two frame rows make
    // the height 3.
    EXPECT_EQ(TMenuBox::boxRect(TRect(0, 1, 80, 25), &small), TRect(0, 1, 10, 4));
}

} // namespace
