// The real velum in real terminal emulators with their default settings
// (xterm under TERM=xterm and TERM=xterm-256color, rxvt-unicode, st), on a
// private X server: keys typed through the X server, the screen looked at
// in screenshots. Each check waits for a state: a PGP command line the
// recording stand-in wrote, a saved file, a cell's pixels.

#include "../harness/files.h"
#include "xterminal.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The screen of an 80x25 Velum: a cell inside the About box and, once it
// is closed, of the desktop's pattern; a blank cell inside the Encrypt
// dialog, a cell of its top frame (═) and of its left frame (║).
const int openX = 40, openY = 12;
const int dialogX = 50, dialogY = 9;
const int frameTopX = 28, frameTopY = 2;
const int frameLeftX = 20, frameLeftY = 10;

const Rgb vgaGray{0xaa, 0xaa, 0xaa};
const Rgb nearestGray{0xa8, 0xa8, 0xa8}; // entry 248 of the 256 colours
const Rgb white{0xff, 0xff, 0xff};

// The arguments of every run the stand-in recorded in full, in order.
std::vector<Words> runsIn(const std::string& record) {
    std::vector<Words> all, finished;
    size_t at = 0;
    while (at < record.size()) {
        size_t end = record.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = record.substr(at, end - at);
        if (line == "run") {
            all.emplace_back();
        } else if (line.rfind("arg[", 0) == 0 && !all.empty()) {
            const size_t open = line.find('<'), close = line.rfind('>');
            all.back().push_back(line.substr(open + 1, close - open - 1));
        } else if (line == "end" && !all.empty()) {
            finished.push_back(all.back());
        }
        at = end + 1;
    }
    return finished;
}

// Whether a cell shows a double line drawn in the colour (═ across, ║
// down): two strokes across its middle that run along the cell, not a
// missing glyph or a replacement box.
::testing::AssertionResult drawsDoubleLine(const XTerminal& term, const Screenshot& s, int col,
                                           int row, bool horizontal, Rgb stroke, Rgb ground) {
    XTerminal::Box b = term.cell(col, row);
    auto isStroke = [&](Rgb c) {
        int mid = (stroke.r + stroke.g + stroke.b + ground.r + ground.g + ground.b) / 2;
        return (c.r + c.g + c.b > mid) == (stroke.r + stroke.g + stroke.b > mid);
    };
    // Across the line: the strokes of the middle column (or row).
    auto strokesAt = [&](int offset) {
        std::vector<int> runs;
        bool in = false;
        int length = horizontal ? b.h : b.w;
        for (int i = 0; i < length; ++i) {
            Rgb c = horizontal ? s.at(b.x + offset, b.y + i) : s.at(b.x + i, b.y + offset);
            bool hit = isStroke(c);
            if (hit && !in)
                runs.push_back(i);
            in = hit;
        }
        return runs;
    };
    int along = horizontal ? b.w : b.h;
    std::vector<int> middle = strokesAt(along / 2);
    if (middle.size() != 2)
        return ::testing::AssertionFailure()
               << middle.size() << " strokes across the middle of cell " << col << "," << row;
    // Across, the strokes reach both edges of the cell to join their
    // neighbours (a missing glyph's box would not); down, a font may leave
    // its line spacing out (st's does), so they run from a quarter of the
    // cell to three quarters, straight.
    std::vector<int> ends =
        horizontal ? std::vector<int>{0, along - 1} : std::vector<int>{along / 4, along * 3 / 4};
    for (int end : ends)
        if (strokesAt(end) != middle)
            return ::testing::AssertionFailure()
                   << "the strokes of cell " << col << "," << row << " do not run through it";
    return ::testing::AssertionSuccess();
}

struct Case {
    size_t kind;     // in XTerminal::kinds()
    Rgb dialogGray;  // what its dialogs' gray is shown as
    const char* why; // for the gray
    // rxvt-unicode's searchable-scrollback extension, on by default, takes
    // Alt-S for itself: the Signatures menu is reached otherwise there.
    bool altSReachesVelum;
};

const Case cases[] = {
    {0, vgaGray, "xterm shows 24-bit colours", true},
    {1, vgaGray, "xterm shows 24-bit colours", true},
    {2, nearestGray, "rxvt-unicode does not say it shows 24-bit colours: the nearest entry", false},
    {3, vgaGray, "st shows 24-bit colours", true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << XTerminal::kinds()[c.kind].name;
}

class InTerminal : public ::testing::TestWithParam<Case> {
protected:
    std::string dir, log;
    // What the terminal runs (from dir), and what is added to its
    // environment beside the stand-in's log.
    Words command = {VELUM_BINARY};
    std::map<std::string, std::string> env;
    std::string layout; // the keyboard's, when not the server's own
    std::unique_ptr<XDisplay> x;
    std::unique_ptr<XTerminal> term;

    const XTerminal::Kind& kind() const { return XTerminal::kinds()[GetParam().kind]; }

    void SetUp() override {
        if (!XDisplay::available())
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
        if (!XTerminal::installed(kind()))
            GTEST_SKIP() << kind().program << " is not installed";
        if (!layout.empty() && !XDisplay::canSetLayout())
            GTEST_SKIP() << "setxkbmap is not installed";
        char pattern[] = "/tmp/velum-e2e-x-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        log = dir + "/standin.log";
        std::ofstream(dir + "/SCONFIG.CFG", std::ios::binary) << STANDIN_PATH << "\r\n"
                                                              << dir << "\r\n"
                                                              << dir << "\r\n"
                                                              << "alice\r\n";
        x = std::make_unique<XDisplay>();
        if (!layout.empty())
            x->setLayout(layout);
        env["VELUM_STANDIN_LOG"] = log;
        term = std::make_unique<XTerminal>(*x, kind(), command, dir, env);
    }
    // The terminal and the X server end with the test, failed or not; so
    // does the directory, unless VELUM_E2E_KEEP asks to keep a failed
    // test's screenshot and record.
    void TearDown() override {
        const bool keep = HasFailure() && std::getenv("VELUM_E2E_KEEP");
        if (HasFailure() && !dir.empty())
            std::cerr << "the stand-in's record:\n" << readFile(log) << "\n";
        if (keep && term && !term->hasEnded())
            std::cerr << "the terminal at the failure: " << term->keepShot(dir + "/failure.ppm")
                      << "\n";
        term.reset();
        x.reset();
        if (!dir.empty() && !keep) {
            std::string removal = "rm -rf '" + dir + "'";
            int ignored = std::system(removal.c_str());
            (void)ignored;
        }
    }

    // The About box, then the desktop. The box is awaited by its gray: the
    // terminal's own blank screen, before Velum draws, is uniform too.
    void toDesktop() {
        ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::uniform(GetParam().dialogGray)));
        term->keys({"Escape"});
        ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));
    }

    // Waits for the stand-in's run number n (1-based) and its words, and
    // goes back to the desktop with a key at the prompt.
    void expectRun(size_t n, const Words& words) {
        ASSERT_TRUE(XTerminal::waitForFile(
            log, [&](const std::string& record) { return runsIn(record).size() >= n; }));
        EXPECT_EQ(runsIn(readFile(log)).at(n - 1), words);
        // "Press any key to continue.": an arrow key, which changes nothing on
        // the desktop (a lone Esc would be taken with a quick next key as
        // Alt and that key).
        term->keys({"Right"});
        ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));
    }

    // Esc closes the Encrypt dialog; the next key waits for that, as a lone
    // Esc followed quickly by another key is read as Alt and that key.
    void closeDialog() {
        term->keys({"Escape"});
        ASSERT_TRUE(term->waitForCell(dialogX, dialogY, XTerminal::notUniform()));
    }

    void quit() {
        term->keys({"alt+x"});
        ASSERT_TRUE(term->waitForExit());
    }
};

TEST_P(InTerminal, AltKeysOpenTheMenusAndWorkInADialog) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->keys({"alt+k", "a"}); // Keys, Add Key To Key Ring
    term->keys({"alt+k"});      // the dialog's Key File field
    term->type("keys.asc");
    term->keys({"Return"});
    ASSERT_NO_FATAL_FAILURE(expectRun(1, {"-ka", "keys.asc", "pubring.pgp", "+FORCE"}));
    if (GetParam().altSReachesVelum) {
        term->keys({"alt+s", "c"}); // Signatures, Check Signature
        term->type("letter.asc");
        term->keys({"Return"});
        ASSERT_NO_FATAL_FAILURE(expectRun(2, {"letter.asc", "+FORCE"}));
    } else {
        term->keys({"alt+k", "v", "Return"}); // Keys, View Keys
        ASSERT_TRUE(XTerminal::waitForFile(
            log, [&](const std::string& record) { return runsIn(record).size() >= 2; }));
        EXPECT_EQ(runsIn(readFile(log)).at(1).at(0), "-kv");
        term->keys({"Right"});
        ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));
    }
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_P(InTerminal, FunctionKeysReachTheirCommands) {
    std::ofstream(dir + "/VELUM.DOC") << "";
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->keys({"F7"});
    term->type("letter.txt");
    term->keys({"Tab"});
    term->type("bob");
    term->keys({"alt+n", "Return"});
    ASSERT_NO_FATAL_FAILURE(expectRun(1, {"-ea", "letter.txt", "bob", "+FORCE"}));
    term->keys({"F6"});
    term->type("letter.txt.pgp");
    term->keys({"Tab"});
    term->type("out.txt");
    term->keys({"Return"});
    ASSERT_NO_FATAL_FAILURE(expectRun(2, {"letter.txt.pgp", "-o", "out.txt", "+FORCE"}));
    term->keys({"F9", "Tab"});
    term->type("letter.txt");
    term->keys({"Return"});
    ASSERT_NO_FATAL_FAILURE(expectRun(3, {"-s", "letter.txt", "-u", "alice", "+FORCE"}));
    term->keys({"F10"});
    term->type("letter.txt.asc");
    term->keys({"Return"});
    ASSERT_NO_FATAL_FAILURE(expectRun(4, {"letter.txt.asc", "+FORCE"}));
    // F1 opens the help file in a window, Alt-F3 closes it.
    term->keys({"F1"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::uniform()));
    term->keys({"alt+F3"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_P(InTerminal, ShiftSelectsAndTheClipboardKeysCutCopyAndPaste) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->keys({"F4"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::uniform()));
    term->type("hello world");
    for (int i = 0; i < 5; ++i)
        term->keys({"shift+Left"}); // "world"
    term->keys({"ctrl+Insert", "Home"});
    // The terminals keep Shift-Ins for pasting their own selection; the
    // menu pastes the clipboard.
    term->keys({"alt+e", "p"});
    term->keys({"shift+End", "shift+Delete"}); // "hello world", cut
    term->type("!");
    term->keys({"F2"});
    term->type("out.txt");
    term->keys({"Return"});
    ASSERT_TRUE(XTerminal::waitForFile(dir + "/out.txt",
                                       [](const std::string& text) { return text == "world!"; }));
    term->keys({"alt+F3"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_P(InTerminal, MouseClicksOnTheMenuBarAndTheStatusLine) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->click(24, 0); // "Keys"
    term->click(26, 5); // its fourth item, "View Keys"
    term->keys({"Return"});
    ASSERT_TRUE(XTerminal::waitForFile(
        log, [&](const std::string& record) { return runsIn(record).size() >= 1; }));
    EXPECT_EQ(runsIn(readFile(log)).at(0).at(0), "-kv");
    term->keys({"Right"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));
    term->click(15, 24); // "F6 Decrypt"
    term->type("letter.txt.pgp");
    term->keys({"Tab"});
    term->type("out.txt");
    term->keys({"Return"});
    ASSERT_NO_FATAL_FAILURE(expectRun(2, {"letter.txt.pgp", "-o", "out.txt", "+FORCE"}));
    term->click(3, 24); // "Alt-X Exit"
    ASSERT_TRUE(term->waitForExit());
}

TEST_P(InTerminal, AResizeRedrawsAtTheNewSize) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->resize(100, 30);
    // The status line on the new last row, the desktop across the new width.
    ASSERT_TRUE(term->waitForCell(0, 29, XTerminal::uniform(GetParam().dialogGray)));
    ASSERT_TRUE(term->waitForCell(95, 12, XTerminal::notUniform()));
    term->keys({"F7"});
    ASSERT_TRUE(term->waitForCell(dialogX, dialogY, XTerminal::uniform()));
    ASSERT_NO_FATAL_FAILURE(closeDialog());
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_P(InTerminal, DialogsAreVgaGrayWithBoxDrawingFrames) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->keys({"F7"});
    ASSERT_TRUE(term->waitForCell(dialogX, dialogY, XTerminal::uniform()));
    Screenshot s = term->shot();
    std::optional<Rgb> gray = term->uniformColour(s, dialogX, dialogY);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->hex(), GetParam().dialogGray.hex()) << GetParam().why;
    EXPECT_TRUE(drawsDoubleLine(*term, s, frameTopX, frameTopY, true, white, *gray));
    EXPECT_TRUE(drawsDoubleLine(*term, s, frameLeftX, frameLeftY, false, white, *gray));
    if (HasFailure() && std::getenv("VELUM_E2E_KEEP"))
        std::cerr << "the dialog: " << term->keepShot(dir + "/dialog.ppm") << "\n";
    ASSERT_NO_FATAL_FAILURE(closeDialog());
    ASSERT_NO_FATAL_FAILURE(quit());
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return XTerminal::kinds()[info.param.kind].name;
}

INSTANTIATE_TEST_SUITE_P(Emulators, InTerminal, ::testing::ValuesIn(cases), caseName);

// xterm with its default resources sends Alt+key in eight bits, as a
// Latin-1 character in UTF-8 (Alt-K: "ë", c3 ab): Velum switches it to an
// ESC prefix while it has the screen and gives the terminal back as it
// was, to PGP while it runs and to the shell when Velum ends. A typed "ë"
// stays "ë". The stand-in reads a line, and after Velum a shell reads two
// bytes raw, each typed as Alt-K.
class InXterm : public InTerminal {
protected:
    InXterm() {
        command = {"/bin/sh", "-c",
                   std::string(VELUM_BINARY) + "; stty raw -echo; head -c 2 > after.bin"};
        env["VELUM_STANDIN_READ"] = "1";
        // A layout with a key for "ë" (Albanian: where US has ';').
        layout = "al";
    }
};

TEST_P(InXterm, AltIsAnEscPrefixForVelumOnlyAndTypedTextStaysText) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    term->keys({"F10"});
    term->type("x.asc");
    term->keys({"Return"});
    // The stand-in's line on the normal screen: it runs and reads.
    ASSERT_TRUE(term->waitForCell(0, 0, XTerminal::notUniform()));
    term->keys({"alt+k", "Return"});
    ASSERT_TRUE(XTerminal::waitForFile(
        log, [&](const std::string& record) { return runsIn(record).size() >= 1; }));
    EXPECT_NE(readFile(log).find("\ninput=<\xc3\xab>\n"), std::string::npos) << readFile(log);
    term->keys({"Right"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::notUniform()));

    term->keys({"F4"});
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::uniform()));
    term->type("\xc3\xab");
    term->keys({"F2"});
    term->type("typed.txt");
    term->keys({"Return"});
    ASSERT_TRUE(XTerminal::waitForFile(dir + "/typed.txt",
                                       [](const std::string& text) { return text == "\xc3\xab"; }));

    term->keys({"alt+x"});
    // The normal screen is back (its blank background where the desktop
    // was): Velum has given the modes back by then.
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::uniform(white)));
    term->keys({"alt+k"});
    ASSERT_TRUE(XTerminal::waitForFile(dir + "/after.bin",
                                       [](const std::string& text) { return text.size() >= 2; }));
    EXPECT_EQ(readFile(dir + "/after.bin"), "\xc3\xab");
    ASSERT_TRUE(term->waitForExit());
}

// Ended by a signal, Velum gives xterm its modes back all the same.
class InXtermSignalled : public InTerminal {
protected:
    InXtermSignalled() {
        command = {"/bin/sh", "-c",
                   "sh -c 'echo $$ > velum.pid; exec " + std::string(VELUM_BINARY) +
                       "'; stty raw -echo; head -c 2 > after.bin"};
    }
};

TEST_P(InXtermSignalled, SigtermLeavesXtermsAltAsItWas) {
    ASSERT_NO_FATAL_FAILURE(toDesktop());
    const int pid = std::atoi(readFile(dir + "/velum.pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(term->waitForCell(openX, openY, XTerminal::uniform(white)));
    term->keys({"alt+k"});
    ASSERT_TRUE(XTerminal::waitForFile(dir + "/after.bin",
                                       [](const std::string& text) { return text.size() >= 2; }));
    EXPECT_EQ(readFile(dir + "/after.bin"), "\xc3\xab");
    ASSERT_TRUE(term->waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Emulators, InXterm, ::testing::Values(cases[0], cases[1]), caseName);
INSTANTIATE_TEST_SUITE_P(Emulators, InXtermSignalled, ::testing::Values(cases[0]), caseName);

} // namespace
