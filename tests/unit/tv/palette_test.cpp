#include "tv/palette.h"
#include "tv/screenrenderer.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

// How the sixteen classic colours are chosen and sent in each colour mode.

namespace {

// --- The colours -----------------------------------------------------------

TEST(Palette, TheVgaColoursGoOutAsTheirNearest256ColourEntries) {
    // black, blue, green, cyan, red, magenta, brown, light gray, dark gray,
    // light blue, light green, light cyan, light red, light magenta, yellow,
    // white
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int cga = 0; cga < 16; ++cga) {
        EXPECT_EQ(nearestXterm256(vgaColor(cga)), expected[cga]) << "colour " << cga;
        EXPECT_EQ(indexedColor(cga), expected[cga]) << "colour " << cga;
    }
}

TEST(Palette, TheDialogGrayIsTheVgaOneOrNearlySo) {
    EXPECT_EQ(vgaColor(7), (TRgb{0xaa, 0xaa, 0xaa}));
    EXPECT_EQ(xterm256Color(indexedColor(7)), (TRgb{0xa8, 0xa8, 0xa8}));
    EXPECT_EQ(xterm256Color(indexedColor(8)), (TRgb{0x58, 0x58, 0x58}));
    EXPECT_EQ(xterm256Color(indexedColor(6)), (TRgb{0xaf, 0x5f, 0x00})); // brown, not dark yellow
    EXPECT_EQ(xterm256Color(231), (TRgb{0xff, 0xff, 0xff}));
    EXPECT_EQ(xterm256Color(16), (TRgb{0, 0, 0}));
}

// Every VGA colour goes out in 24 bits as exactly itself: as a fixed entry
// where the cube holds it (black 16, white 231), which is shorter, as r;g;b
// otherwise.
TEST(Palette, TwentyFourBitsSendEachVgaColourExactlyAndShortestWhereAnEntryHoldsIt) {
    for (int cga = 0; cga < 16; ++cga) {
        for (int code : {38, 48}) {
            if (code == 48 && cga > 7)
                continue;
            std::vector<int> params;
            appendColorParams(params, TColorMode::direct, code == 38 ? cga : -1,
                              code == 48 ? cga : -1);
            ASSERT_GE(params.size(), 3u) << "colour " << cga;
            EXPECT_EQ(params[0], code) << "colour " << cga;
            TRgb shown{-1, -1, -1};
            if (params[1] == 5 && params.size() == 3 && params[2] >= 16)
                shown = xterm256Color(params[2]);
            else if (params[1] == 2 && params.size() == 5)
                shown = {params[2], params[3], params[4]};
            EXPECT_EQ(shown, vgaColor(cga)) << "colour " << cga;
            bool inTheCube = vgaColor(cga) == xterm256Color(indexedColor(cga));
            EXPECT_EQ(params[1], inTheCube ? 5 : 2) << "colour " << cga;
        }
    }
    std::vector<int> blackOnWhite;
    appendColorParams(blackOnWhite, TColorMode::direct, 0, 7);
    EXPECT_EQ(blackOnWhite, (std::vector<int>{38, 5, 16, 48, 2, 170, 170, 170}));
    std::vector<int> white;
    appendColorParams(white, TColorMode::direct, 15, -1);
    EXPECT_EQ(white, (std::vector<int>{38, 5, 231}));
}

// --- Choosing the mode -------------------------------------------------------

struct Choice {
    const char* what;
    bool canColor;
    int colors, pairs;
    const char *noColor, *colorTerm, *palette;
    TColorMode mode;
};

std::ostream& operator<<(std::ostream& os, const Choice& c) {
    return os << c.what;
}

class ColourModeChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(ColourModeChoice, FollowsTheTerminalAndTheEnvironment) {
    const Choice& c = GetParam();
    TColorEnvironment env;
    env.canColor = c.canColor;
    env.colors = c.colors;
    env.pairs = c.pairs;
    env.noColor = c.noColor;
    env.colorTerm = c.colorTerm;
    env.velumPalette = c.palette;
    EXPECT_EQ(colorModeName(chooseColorMode(env)), std::string(colorModeName(c.mode)));
}

const TColorMode mono = TColorMode::mono, eight = TColorMode::eight, sixteen = TColorMode::sixteen,
                 indexed = TColorMode::indexed, direct = TColorMode::direct;

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourModeChoice,
    ::testing::Values(
        Choice{"xterm-256color", true, 256, 65536, nullptr, nullptr, nullptr, indexed},
        Choice{"xterm-256color, COLORTERM=truecolor", true, 256, 65536, nullptr, "truecolor",
               nullptr, direct},
        Choice{"xterm-256color, COLORTERM=24bit", true, 256, 65536, nullptr, "24bit", nullptr,
               direct},
        Choice{"xterm-256color, COLORTERM=yes", true, 256, 65536, nullptr, "yes", nullptr, indexed},
        Choice{"xterm-direct", true, 0x1000000, 0x10000, nullptr, "truecolor", nullptr, direct},
        Choice{"xterm-16color", true, 16, 256, nullptr, nullptr, nullptr, sixteen},
        Choice{"xterm-16color, COLORTERM=truecolor", true, 16, 256, nullptr, "truecolor", nullptr,
               sixteen},
        Choice{"xterm", true, 8, 64, nullptr, nullptr, nullptr, eight},
        Choice{"linux", true, 8, 64, nullptr, nullptr, nullptr, eight},
        Choice{"vt100", false, -1, -1, nullptr, nullptr, nullptr, mono},
        Choice{"NO_COLOR", true, 256, 65536, "1", "truecolor", nullptr, mono},
        Choice{"NO_COLOR empty", true, 256, 65536, "", nullptr, nullptr, indexed},
        Choice{"NO_COLOR beats VELUM_PALETTE", true, 256, 65536, "1", nullptr, "vga", mono},
        Choice{"VELUM_PALETTE=terminal", true, 256, 65536, nullptr, "truecolor", "terminal",
               sixteen},
        Choice{"VELUM_PALETTE=TERMINAL", true, 256, 65536, nullptr, nullptr, "TERMINAL", sixteen},
        Choice{"VELUM_PALETTE=vga on xterm", true, 8, 64, nullptr, nullptr, "vga", indexed},
        Choice{"VELUM_PALETTE=vga, COLORTERM=truecolor", true, 16, 256, nullptr, "truecolor", "vga",
               direct},
        Choice{"VELUM_PALETTE=vga without colours", false, -1, -1, nullptr, nullptr, "vga", mono},
        Choice{"VELUM_PALETTE unknown", true, 256, 65536, nullptr, nullptr, "cga", indexed}));

// The emulator's own word beats a terminfo entry of 8 colours, except where
// the variable is only inherited.
struct EmulatorChoice {
    const char* what;
    const char* term;
    const char *xterm, *vte, *konsole;
    bool multiplexer;
    const char* palette;
    TColorMode mode;
};

std::ostream& operator<<(std::ostream& os, const EmulatorChoice& c) {
    return os << c.what;
}

class EmulatorColourChoice : public ::testing::TestWithParam<EmulatorChoice> {};

TEST_P(EmulatorColourChoice, FollowsWhatTheEmulatorSays) {
    const EmulatorChoice& c = GetParam();
    TColorEnvironment env;
    env.canColor = true;
    // What each entry's terminfo says.
    env.colors = std::strncmp(c.term, "st-", 3) == 0         ? 256
                 : std::strcmp(c.term, "xterm-16color") == 0 ? 16
                                                             : 8;
    env.pairs = env.colors * env.colors;
    env.term = c.term;
    env.xtermVersion = c.xterm;
    env.vteVersion = c.vte;
    env.konsoleVersion = c.konsole;
    env.multiplexer = c.multiplexer;
    env.velumPalette = c.palette;
    EXPECT_EQ(colorModeName(chooseColorMode(env)), std::string(colorModeName(c.mode)));
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, EmulatorColourChoice,
    ::testing::Values(EmulatorChoice{"xterm, TERM=xterm", "xterm", "XTerm(379)", nullptr, nullptr,
                                     false, nullptr, direct},
                      EmulatorChoice{"xterm before patch 331", "xterm", "XTerm(330)", nullptr,
                                     nullptr, false, nullptr, indexed},
                      EmulatorChoice{"VTE, TERM=xterm", "xterm", nullptr, "7006", nullptr, false,
                                     nullptr, direct},
                      EmulatorChoice{"VTE before 0.36", "xterm", nullptr, "3409", nullptr, false,
                                     nullptr, indexed},
                      EmulatorChoice{"konsole, TERM=xterm", "xterm", nullptr, nullptr, "220401",
                                     false, nullptr, direct},
                      EmulatorChoice{"st", "st-256color", nullptr, nullptr, nullptr, false, nullptr,
                                     direct},
                      EmulatorChoice{"st in tmux", "st-256color", nullptr, nullptr, nullptr, true,
                                     nullptr, indexed},
                      EmulatorChoice{"xterm, VELUM_PALETTE=terminal", "xterm", "XTerm(379)",
                                     nullptr, nullptr, false, "terminal", eight},
                      EmulatorChoice{"tmux in xterm", "xterm", "XTerm(379)", nullptr, nullptr, true,
                                     nullptr, eight},
                      EmulatorChoice{"the Linux console below an xterm", "linux", "XTerm(379)",
                                     nullptr, nullptr, false, nullptr, eight},
                      EmulatorChoice{"an empty XTERM_VERSION", "xterm", "", nullptr, nullptr, false,
                                     nullptr, eight},
                      EmulatorChoice{"xterm-16color with nothing said", "xterm-16color", nullptr,
                                     nullptr, nullptr, false, nullptr, sixteen}));

// --- The SGR sequences of a dialog -----------------------------------------

// A row of a dialog in the classic look's colours (white on gray frames,
// yellow hot letters, green buttons, cyan clusters, blue input lines): the active
// frame with the title, a label with its hot letter, the focused control's
// label, an input line, a check box with its hot letter and the focused
// item, the default button with its hot letter, the focused button, the
// button's shadow.
struct Piece {
    std::u32string text;
    uchar attr;
};
const Piece dialogRow[] = {
    {U"║ Encrypt A File ", 0x7f}, // frame and title
    {U"T", 0x7e},                 // a label's hot letter
    {U"ext File", 0x70},          // the label
    {U"Output:", 0x7f},           // the focused control's label
    {U"name", 0x1f},              // the input line
    {U" [X] ", 0x30},             // a check box
    {U"R", 0x3e},                 // its hot letter
    {U"emove", 0x3f},             // the focused item
    {U"O", 0x2e},                 // the default button's hot letter
    {U"K", 0x2b},                 // the default button
    {U"Cancel", 0x2f},            // the focused button
    {U"▄", 0x70},                 // the shadow
};

// The SGR sequences a renderer in the mode sends for the row, in order: the
// first piece on a row of its colour, then each further piece as a frame of
// its own, so that every sequence goes from one piece's colours to the next.
std::vector<std::string> sgrOfDialogRow(TColorMode mode) {
    std::vector<TScreenCell> cells;
    std::vector<size_t> starts;
    for (const Piece& piece : dialogRow) {
        starts.push_back(cells.size());
        for (char32_t c : piece.text)
            cells.push_back({c, piece.attr});
    }
    starts.push_back(cells.size());
    TTerminalCaps caps;
    caps.colors = mode;
    caps.autoMargin = false; // the last cell needs no care
    TScreenRenderer renderer(caps);
    std::vector<TScreenCell> frame(cells.size(), TScreenCell{U' ', dialogRow[0].attr});
    std::string bytes;
    for (size_t piece = 0; piece + 1 < starts.size(); ++piece) {
        std::copy(cells.begin() + static_cast<long>(starts[piece]),
                  cells.begin() + static_cast<long>(starts[piece + 1]),
                  frame.begin() + static_cast<long>(starts[piece]));
        bytes += renderer.render(frame, static_cast<int>(frame.size()), 1, {0, 0}, false, false);
    }
    std::vector<std::string> found;
    std::regex sgr("\x1b\\[[0-9;]*m");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sgr);
         it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

std::string shown(const std::vector<std::string>& list) {
    std::string s;
    for (const std::string& item : list)
        s += (s.empty() ? "" : " ") + item.substr(1);
    return s;
}

class DialogColours : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void expectSgr(TColorMode mode, const std::vector<std::string>& expected) {
        EXPECT_EQ(shown(sgrOfDialogRow(mode)), shown(expected)) << colorModeName(mode);
    }
};

// The terminal's own colours, as before.
TEST_F(DialogColours, SixteenColours) {
    expectSgr(TColorMode::sixteen, {
                                       "\x1b[0;97;47m", // title: white on light gray
                                       "\x1b[93m",      // hot letter: yellow
                                       "\x1b[30m",      // label: black
                                       "\x1b[97m",      // focused label: white
                                       "\x1b[44m",      // input line: on blue, still white
                                       "\x1b[30;46m",   // check box: black on cyan
                                       "\x1b[93m",      // hot letter: yellow
                                       "\x1b[97m",      // focused item: white
                                       "\x1b[93;42m",   // button hot letter: yellow on green
                                       "\x1b[96m",      // default button: light cyan
                                       "\x1b[97m",      // focused button: white
                                       "\x1b[30;47m",   // shadow: black on light gray
                                   });
}

TEST_F(DialogColours, EightColoursShowBrightAsBold) {
    expectSgr(TColorMode::eight, {
                                     "\x1b[0;1;37;47m",
                                     "\x1b[33m",
                                     "\x1b[22;30m",
                                     "\x1b[1;37m",
                                     "\x1b[44m",
                                     "\x1b[0;30;46m", // shorter than 22;30;46
                                     "\x1b[1;33m",
                                     "\x1b[37m",
                                     "\x1b[33;42m",
                                     "\x1b[36m",
                                     "\x1b[37m",
                                     "\x1b[0;30;47m",
                                 });
}

// The VGA colours as 256-colour entries; still only what changes.
TEST_F(DialogColours, TwoHundredFiftySixColours) {
    expectSgr(TColorMode::indexed, {
                                       "\x1b[0;38;5;231;48;5;248m", // white on #A8A8A8
                                       "\x1b[38;5;227m",            // yellow
                                       "\x1b[38;5;16m",             // black
                                       "\x1b[38;5;231m",            // white
                                       "\x1b[48;5;19m",             // on blue, still white
                                       "\x1b[38;5;16;48;5;37m",     // black on cyan
                                       "\x1b[38;5;227m",
                                       "\x1b[38;5;231m",
                                       "\x1b[38;5;227;48;5;34m", // yellow on green
                                       "\x1b[38;5;87m",          // light cyan
                                       "\x1b[38;5;231m",
                                       "\x1b[38;5;16;48;5;248m",
                                   });
}

// The VGA colours exactly; still only what changes. Black and white, which
// the cube holds, go as its entries: the same colours in fewer bytes.
TEST_F(DialogColours, TwentyFourBitColours) {
    expectSgr(TColorMode::direct, {
                                      "\x1b[0;38;5;231;48;2;170;170;170m",
                                      "\x1b[38;2;255;255;85m",
                                      "\x1b[38;5;16m",
                                      "\x1b[38;5;231m",
                                      "\x1b[48;2;0;0;170m",
                                      "\x1b[38;5;16;48;2;0;170;170m",
                                      "\x1b[38;2;255;255;85m",
                                      "\x1b[38;5;231m",
                                      "\x1b[38;2;255;255;85;48;2;0;170;0m",
                                      "\x1b[38;2;85;255;255m",
                                      "\x1b[38;5;231m",
                                      "\x1b[38;5;16;48;2;170;170;170m",
                                  });
}

TEST_F(DialogColours, MonochromeKeepsItsLook) {
    expectSgr(TColorMode::mono, {
                                    "\x1b[0;1;7m", // title and hot letter: bold, reversed
                                    "\x1b[0;7m",   // label
                                    "\x1b[1m",     // focused label
                                    "\x1b[0;1m",   // input line
                                    "\x1b[0;7m",   // check box
                                    "\x1b[1m",     // its hot letter, the focused item
                                    "\x1b[0;1;4m", // the default button
                                    "\x1b[7m",     // the focused button
                                    "\x1b[0;7m",   // shadow
                                });
}

} // namespace
