// Text pasted in the terminal (bracketed paste) reaches the focused view as
// one event: the editor inserts what fits and says once when the rest does
// not, an input line takes the first line, and nothing answers a dialog.
#include "editorfixture.h"

namespace {
class PasteTest : public EditorAppTest {
protected:
    void SetUp() override { historyClear(); }
    void paste(const std::string& text) { hb->post(TEvent::pasted(text)); }
    // The message boxes shown so far; a check notes each one it sees.
    int boxesSeen = 0;
    void countBox() {
        if (onScreen("Not enough memory for this"))
            ++boxesSeen;
    }
};

// About 1 MB of numbered lines, with CR line ends as xterm and tmux send.
std::string megabyteOfLines() {
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "line " + std::to_string(i) + " of a large paste, \xc3\xa9t\xc3\xa9\r";
    return text;
}
} // namespace

TEST_F(PasteTest, APasteIsOneInsertionWithTheEditorsLineEnds) {
    dir.write("crlf.txt", "first\r\n");
    start();
    hb->key(kbF4);
    paste("one\rtwo\r\nthree\n\x01\x1b[A\xc3\xab");
    hb->check([&] {
        // Control characters are dropped as they are when typed.
        EXPECT_EQ(front()->editor->getText(), "one\ntwo\nthree\n[A\xc3\xab");
    });
    hb->post(TEvent::command(cmUndo)); // one step takes the whole paste back
    hb->check([&] { EXPECT_EQ(front()->editor->getText(), ""); });
    hb->key(kbF3);
    hb->type("crlf.txt");
    hb->key(kbEnter);
    hb->key(kbCtrlEnd);
    paste("a\rb");
    hb->check([&] { EXPECT_EQ(front()->editor->getText(), "first\r\na\r\nb"); });
    hb->key(kbAltX);
    hb->type("n");
    hb->type("n");
    run();
}

TEST_F(PasteTest, AMegabytePasteFillsTheWindowAndSaysOnceThatTheRestDidNotFit) {
    start();
    hb->key(kbF4);
    hb->type("start ");
    const std::string big = megabyteOfLines();
    paste(big);
    hb->check([&] {
        countBox();
        std::string text = editWindows().at(0)->editor->getText();
        EXPECT_LE(text.size(), size_t(maxEditorBufSize));
        EXPECT_GT(text.size(), size_t(maxEditorBufSize) - 64);
        // What was taken is the start of the paste, cut between characters.
        std::string expected = "start " + big.substr(0, text.size() - 6);
        for (char& c : expected)
            if (c == '\r')
                c = '\n';
        EXPECT_TRUE(text == expected);
    });
    hb->key(kbEnter); // OK
    hb->check([&] {
        EXPECT_FALSE(onScreen("Not enough memory")); // once, not once per line
        EXPECT_EQ(boxesSeen, 1);
    });
    hb->key(kbAltX);
    hb->type("n");
    run();
}

TEST_F(PasteTest, APastedLineEndNeverAnswersADialog) {
    start();
    hb->key(kbF4);
    hb->type("x");
    hb->key(kbAltX);
    hb->check([&] { EXPECT_TRUE(says("Save untitled file?")); });
    paste("n\r");
    paste("\r");
    hb->check([&] {
        EXPECT_TRUE(says("Save untitled file?"));
        EXPECT_EQ(editWindows().size(), 2u);
    });
    hb->type("n");
    run();
}

TEST_F(PasteTest, AnInputLineTakesTheFirstPastedLine) {
    dir.write("t.txt", "T");
    start();
    hb->key(kbF3);
    paste("t.txt\rrm -rf /\r");
    hb->check([&] { EXPECT_TRUE(onScreen("t.txt")); });
    hb->key(kbEnter);
    hb->check([&] {
        ASSERT_NE(front(), nullptr);
        EXPECT_EQ(front()->editor->getText(), "T");
    });
    hb->key(kbAltX);
    run();
}
