// The File, Edit, Options and Help commands of the editor, with the real
// message boxes: opening, saving, closing and quitting with unsaved text.
#include "editor/emergencysave.h"
#include "editorfixture.h"
#include "platform/savetemporary.h"
#include "platform/textfile.h"
#include "tests/unit/platform/filefaults.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {
class CommandsTest : public EditorAppTest {
protected:
    void SetUp() override { historyClear(); }
    void open(const std::string& name) {
        hb->key(kbF3);
        hb->type(name);
        hb->key(kbEnter);
    }
};
} // namespace

TEST_F(CommandsTest, QuitAsksEveryModifiedWindowAndCancelKeepsThemAll) {
    dir.write("a.txt", "A");
    start();
    open("a.txt");
    hb->type("1");
    hb->key(kbF4);
    hb->type("2");
    hb->key(kbAltX);
    hb->check(
        [&] { EXPECT_TRUE(says(dir.file("a.txt") + " has been modified. Save?")) << words(); });
    hb->type("n");
    hb->check([&] { EXPECT_TRUE(onScreen("Save untitled file?")); });
    hb->key(kbEsc); // Cancel: the program goes on, both texts intact
    hb->check([&] {
        auto windows = editWindows();
        ASSERT_EQ(windows.size(), 3u);
        EXPECT_EQ(windows[0]->editor->getText(), "2");
        EXPECT_EQ(windows[1]->editor->getText(), "1A");
        EXPECT_TRUE(windows[1]->editor->modified); // it asks again next time
        EXPECT_EQ(dir.read("a.txt"), "A");
    });
    hb->key(kbAltX);
    hb->type("y"); // a.txt: saved
    hb->type("n"); // untitled: discarded
    run();
    EXPECT_EQ(dir.read("a.txt"), "1A");
    EXPECT_EQ(dir.read("a.BAK"), "A");
}

TEST_F(CommandsTest, CloseAsksAndCancelKeepsTheWindow) {
    dir.write("a.txt", "A");
    start();
    open("a.txt");
    hb->type("x");
    hb->key(kbAltF3);
    hb->check([&] { EXPECT_TRUE(says("has been modified. Save?")); });
    hb->key(kbEsc);
    hb->check([&] { EXPECT_EQ(editWindows().size(), 2u); });
    hb->key(kbAltF3);
    hb->type("n");
    hb->check([&] {
        EXPECT_EQ(editWindows().size(), 1u);
        EXPECT_EQ(dir.read("a.txt"), "A");
    });
    hb->key(kbAltX);
    run();
}

TEST_F(CommandsTest, SaveKeepsTheOldVersionAsBak) {
    dir.write("notes.txt", "old\n");
    start();
    open("notes.txt");
    hb->key(kbCtrlEnd);
    hb->type("new");
    hb->key(kbF2);
    hb->check([&] {
        EXPECT_EQ(dir.read("notes.txt"), "old\nnew");
        EXPECT_EQ(dir.read("notes.BAK"), "old\n");
        EXPECT_EQ(hb->text(2, 23, 1), "═"); // no modified mark any more
    });
    hb->key(kbAltX);
    run();
}

TEST_F(CommandsTest, HelpAndPgpConfigurationOpenTheirFilesFromTheCurrentDirectory) {
    dir.write("VELUM.DOC", "The guide.\n");
    start();
    hb->key(kbF1);
    hb->check([&] {
        EXPECT_STREQ(front()->editor->fileName, dir.file("VELUM.DOC").c_str());
        EXPECT_EQ(rstrip(line(0)), "The guide.");
    });
    // config.txt is missing: an empty window by that name.
    hb->post(TEvent::command(cmPConfig));
    hb->check([&] {
        EXPECT_STREQ(front()->editor->fileName, dir.file("config.txt").c_str());
        EXPECT_EQ(front()->editor->getText(), "");
        EXPECT_NE(hb->row(1).find(dir.file("config.txt")), std::string::npos);
        EXPECT_EQ(editWindows().size(), 3u);
    });
    hb->key(kbAltX);
    run();
}

// The guide that ships is opened whole by F1: an editor window holds at
// most maxEditorBufSize bytes, and a guide that grew past it would only
// say "Not enough memory for this operation".
TEST_F(CommandsTest, TheShippedGuideOpensWholeWithF1) {
    std::ifstream in(SHIPPED_GUIDE, std::ios::binary);
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(guide.empty());
    dir.write("VELUM.DOC", guide);
    start();
    hb->key(kbF1);
    hb->check([&] {
        EXPECT_FALSE(says("Not enough memory for this operation"));
        ASSERT_STREQ(front()->editor->fileName, dir.file("VELUM.DOC").c_str());
        EXPECT_EQ(front()->editor->getText(), guide);
    });
    hb->key(kbAltX);
    run();
}

TEST_F(CommandsTest, FilesThatCannotBeLoadedOpenNoWindow) {
    mkdir(dir.file("config.txt").c_str(), 0755);
    dir.write("VELUM.DOC", std::string(maxEditorBufSize + 1, 'x'));
    start();
    hb->post(TEvent::command(cmPConfig));
    hb->check([&] { EXPECT_TRUE(says("Error reading file " + dir.file("config.txt") + ".")); });
    hb->key(kbEnter);
    hb->key(kbF1);
    hb->check([&] {
        EXPECT_TRUE(says("Not enough memory for this operation"));
        EXPECT_FALSE(says("operation."));
    });
    hb->key(kbEnter);
    hb->check([&] { EXPECT_EQ(editWindows().size(), 1u); });
    hb->key(kbAltX);
    run();
    EXPECT_EQ(dir.read("VELUM.DOC").size(), size_t(maxEditorBufSize) + 1);
}

TEST_F(CommandsTest, TheEditorDrawsTabsControlsWideCharactersAndTheSelection) {
    dir.write("t.txt", "\tx\x01y\r\n\xE4\xB8\xAD|\nsel");
    start();
    open("t.txt");
    hb->key(kbDown);
    hb->key(kbDown);
    hb->key(kbEnd, kbShift);
    hb->check([&] {
        EXPECT_EQ(rstrip(line(0)), "        x␁y");
        EXPECT_EQ(rstrip(line(1)), "中|");
        EXPECT_EQ(hb->attr(1, 4), 0x71); // "sel" selected
        EXPECT_EQ(hb->attr(4, 4), 0x1E);
        // Active window: bars and indicator shown, in their colours.
        EXPECT_EQ(hb->ch(79, 2), U'▲');
        EXPECT_EQ(hb->attr(79, 3), 0x31);
        EXPECT_EQ(hb->ch(18, 23), U'◄');
    });
    hb->key(kbF4); // another window in front: t.txt's window is inactive
    hb->check([&] {
        TEditor* behind = editWindows()[1]->editor;
        EXPECT_FALSE(behind->vScrollBar->state & sfVisible);
        EXPECT_FALSE(behind->hScrollBar->state & sfVisible);
        EXPECT_FALSE(behind->indicator->state & sfVisible);
        EXPECT_TRUE(front()->editor->indicator->state & sfVisible);
    });
    hb->key(kbAltX);
    hb->type("n");
    run();
}

TEST_F(CommandsTest, MouseClicksPlaceTheCursorAndDoubleClicksSelectAWord) {
    dir.write("m.txt", "first line\nsecond word here\n");
    start();
    open("m.txt");
    hb->click(TPoint(1 + 8, 2 + 1)); // line 2, column 8: in "word"
    hb->check([&] { EXPECT_EQ(front()->editor->curPos, TPoint(8, 1)); });
    hb->click(TPoint(1 + 8, 2 + 1), mbLeftButton, true);
    hb->check([&] {
        TEditor* e = front()->editor;
        EXPECT_EQ(e->buffer().text(e->selStart, e->selEnd - e->selStart), "word");
    });
    // Drag from the start of line 1 to column 5 of line 2.
    hb->post(TEvent::mouseEvent(evMouseDown, TPoint(1, 2)));
    hb->post(TEvent::mouseEvent(evMouseMove, TPoint(1 + 5, 3)));
    hb->post(TEvent::mouseEvent(evMouseUp, TPoint(1 + 5, 3), 0));
    hb->check([&] {
        TEditor* e = front()->editor;
        EXPECT_EQ(e->buffer().text(e->selStart, e->selEnd - e->selStart), "first line\nsecon");
    });
    hb->key(kbAltX);
    run();
}

TEST_F(CommandsTest, EndingBySignalWritesEveryModifiedTextBesideItsFile) {
    dir.write("a.txt", "A");
    dir.write("a.txt.save", "taken");
    dir.write("b.txt", "B");
    start();
    open("a.txt");
    hb->type("1");
    open("b.txt"); // unmodified: not written
    hb->key(kbF4);
    hb->type("untitled text");
    hb->key(kbShiftDel); // nothing selected: the clipboard stays empty
    hb->check([&] {
        ASSERT_TRUE(TScreen::terminateHook);
        TScreen::terminateHook();
        EXPECT_EQ(dir.read("a.txt.save.1"), "1A");
        EXPECT_EQ(dir.read("a.txt.save"), "taken");
        EXPECT_EQ(dir.read("velum.save"), "untitled text");
        struct stat st;
        EXPECT_NE(stat(dir.file("b.txt.save").c_str(), &st), 0);
        EXPECT_EQ(dir.read("a.txt"), "A"); // the files themselves untouched
    });
    hb->key(kbAltX);
    hb->type("n");
    hb->type("n");
    run();
}

// A save killed before its rename left the new text beside the file: the
// next opening offers it, and once answered it is gone.
TEST_F(CommandsTest, AnInterruptedSaveIsOfferedBackOnceAndThenGone) {
    const std::string path = dir.write("notes.txt", "old\n");
    ASSERT_TRUE(killedWhileWriting(8, [&] { writeTextFile(path, "new text, longer\n"); }));
    ASSERT_EQ(interruptedSavesOf(path).size(), 1u);
    const std::string question =
        "A newer copy of notes.txt was left by an interrupted save: open it instead?";
    start();
    open("notes.txt");
    hb->check([&] { EXPECT_TRUE(says(question)) << words(); });
    hb->type("y");
    hb->check([&] {
        EXPECT_FALSE(says(question));
        ASSERT_EQ(editWindows().size(), 2u);
        EXPECT_EQ(front()->editor->getText(), "new text");
        EXPECT_TRUE(front()->editor->modified);
        EXPECT_TRUE(interruptedSavesOf(path).empty());
        EXPECT_EQ(dir.read("notes.txt"), "old\n");
    });
    hb->key(kbF2);
    hb->key(kbAltF3);
    open("notes.txt");
    hb->check([&] {
        EXPECT_FALSE(says("interrupted save")) << words();
        EXPECT_EQ(front()->editor->getText(), "new text");
        EXPECT_EQ(dir.read("notes.txt"), "new text");
    });
    hb->key(kbAltX);
    run();
}

TEST_F(CommandsTest, AnEmergencySaveFallsBackToTheCurrentDirectory) {
    mkdir(dir.file("ro").c_str(), 0755);
    dir.write("ro/x.txt", "X");
    chmod(dir.file("ro").c_str(), 0555);
    start();
    open("ro/x.txt");
    hb->type("1");
    hb->check([&] {
        std::vector<std::string> written;
        {
            WithoutPrivilege asAUser; // the read-only directory binds root too
            written = saveModifiedTexts(TProgram::deskTop);
        }
        EXPECT_EQ(written, std::vector<std::string>{dir.file("x.txt.save")});
        EXPECT_EQ(dir.read("x.txt.save"), "1X");
    });
    hb->key(kbAltX);
    hb->type("n");
    run();
}

TEST_F(CommandsTest, ScrollBarsAndTheWheelScrollWithoutMovingTheCursor) {
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "row " + std::to_string(i) + "\n";
    text += std::string(90, '-') + "END";
    dir.write("long.txt", text);
    start();
    open("long.txt");
    hb->click(TPoint(79, 22)); // the down arrow
    hb->check([&] {
        EXPECT_EQ(front()->editor->delta.y, 1);
        EXPECT_EQ(rstrip(line(0)), "row 2");
        EXPECT_EQ(front()->editor->curPos, TPoint(0, 0));
    });
    hb->click(TPoint(79, 20)); // the track below the thumb: a page
    hb->check([&] { EXPECT_EQ(front()->editor->delta.y, 21); });
    hb->post([] {
        TEvent wheel = TEvent::mouseEvent(evMouseWheel, TPoint(40, 10), 0);
        wheel.mouse.wheel = mwUp;
        return wheel;
    }());
    hb->check([&] { EXPECT_EQ(front()->editor->delta.y, 18); });
    hb->key(kbCtrlEnd); // the cursor's line comes into view, scrolled right
    hb->check([&] {
        TEditor* e = front()->editor;
        EXPECT_EQ(e->curPos, TPoint(93, 100));
        EXPECT_EQ(e->delta.x, 93 - 78 + 1);
        EXPECT_EQ(rstrip(line(20)), std::string(74, '-') + "END");
        EXPECT_EQ(hb->text(2, 23, 14), "════ 101:94 ══"); // the colon stays at column 8
    });
    hb->key(kbAltX);
    run();
}
