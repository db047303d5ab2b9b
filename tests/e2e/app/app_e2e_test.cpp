#include "tmux_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The real velum binary in a real terminal: started from a shell in a tmux
// pane, driven with the keys a user presses, and quit back to that shell.

namespace {

const char* const velum = VELUM_BINARY;

// For the shell to echo: the terminal's canonical and echo modes, as
// "echo icanon" when both are on.
const char* const ttyModes = "$(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo "
                             "-e -echo | sort | tr '\\n' ' ')";

// The colours in effect where text first shows on row y of a screen
// captured with its colours (tmux carries them over from row to row):
// "fg F bg B", each as the SGR parameters that set it ("38;5;16", "97"; "-"
// for the default); "not found" when the text is not on the row.
std::string penAt(const std::string& screen, int y, const std::string& text) {
    size_t start = 0;
    for (int i = 0; i < y && start != std::string::npos; ++i) {
        start = screen.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos)
        return "not found";
    size_t end = screen.find(text, start);
    if (end == std::string::npos || screen.find('\n', start) < end)
        return "not found";
    const std::string& row = screen;
    std::string fg = "-", bg = "-";
    for (size_t at = row.find("\x1b["); at < end; at = row.find("\x1b[", at + 1)) {
        size_t final = row.find_first_not_of("0123456789;", at + 2);
        if (final == std::string::npos || row[final] != 'm')
            continue;
        std::vector<std::string> params;
        std::string p = row.substr(at + 2, final - at - 2);
        for (size_t from = 0;;) {
            size_t semi = p.find(';', from);
            params.push_back(p.substr(from, semi - from));
            if (semi == std::string::npos)
                break;
            from = semi + 1;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            int n = params[i].empty() ? 0 : std::stoi(params[i]);
            size_t extra = 0;
            if ((n == 38 || n == 48) && i + 1 < params.size())
                extra = params[i + 1] == "5" ? 2 : params[i + 1] == "2" ? 4 : 0;
            std::string code = params[i];
            for (size_t k = 1; k <= extra && i + k < params.size(); ++k)
                code += ";" + params[i + k];
            if (n == 0)
                fg = bg = "-";
            else if (n == 39)
                fg = "-";
            else if (n == 49)
                bg = "-";
            else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97) || n == 38)
                fg = code;
            else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107) || n == 48)
                bg = code;
            i += extra;
        }
    }
    return "fg " + fg + " bg " + bg;
}

// A working directory with a settings file, so that the program starts
// without the "file not found" message.
class VelumE2E : public ::testing::Test {
protected:
    std::string dir;
    std::unique_ptr<TmuxSession> tmux;

    void SetUp() override {
        char templ[] = "/tmp/velum-app-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        std::ofstream cfg(dir + "/SCONFIG.CFG", std::ios::binary);
        cfg << dir << "/pgp\r\n" << dir << "\r\n" << dir << "\r\n\r\n";
    }
    void TearDown() override {
        tmux.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // A shell in the pane, ready for commands.
    void startShell(int width = 80, int height = 25) {
        TmuxSession::Options options;
        options.cwd = dir;
        options.width = width;
        options.height = height;
        tmux = std::make_unique<TmuxSession>(TmuxSession::shellCommand(), options);
        ASSERT_TRUE(tmux->waitForPrompt());
        tmux->sendLine("ulimit -c 0"); // the signal tests leave no core files
        ASSERT_TRUE(tmux->waitForPrompt());
    }

    // Runs velum from the shell and waits for the about box; the colour
    // settings are the prefix's alone, none comes from outside.
    void startVelum(const std::string& prefix = "") {
        startShell();
        tmux->sendLine("env -u COLORTERM -u VELUM_PALETTE -u NO_COLOR " + prefix + velum);
        ASSERT_TRUE(tmux->waitFor("Velum V1.0"));
    }

    // The about box closed, the desktop up.
    void startToDesktop() {
        startVelum();
        tmux->sendKeys({"Escape"});
        ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
    }

    // The terminal out of full-screen mode: normal screen, cursor shown,
    // mouse reporting off, and (asked of the shell) canonical mode with echo.
    void expectCookedTerminal() {
        EXPECT_EQ(tmux->format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(tmux->format("#{cursor_flag}"), "1") << "the cursor is hidden";
        EXPECT_EQ(tmux->format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}"), "000")
            << "mouse reporting is still on";
        EXPECT_TRUE(tmux->shellSays(ttyModes, "echo icanon"));
    }

    // After velum ended: the shell's prompt is back with velum's status,
    // the terminal is clean, and what is typed is seen and run.
    void expectShellUsable(int expectedStatus) {
        ASSERT_TRUE(tmux->waitForPrompt());
        EXPECT_TRUE(tmux->shellSays("rc=$?", "rc=" + std::to_string(expectedStatus)));
        expectCookedTerminal();
        EXPECT_TRUE(tmux->shellSays("ok", "ok"));
    }
};

TEST_F(VelumE2E, StartsWithTheAboutBoxOverTheMenuBarAndStatusLine) {
    startVelum();
    std::vector<std::string> rows = tmux->rows();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0].rfind("  File  Edit  Options  Keys  Signatures  Help", 0), 0u) << rows[0];
    EXPECT_NE(
        rows[24].find("Alt-X Exit  F6 Decrypt  F7 Encrypt  Alt-Z Zoom  F3 Open  Alt-F3 Close"),
        std::string::npos)
        << rows[24];
    EXPECT_NE(tmux->capture().find("About"), std::string::npos);

    // The classic colours reach the terminal, from the VGA palette on this
    // 256-colour terminal: black on light grey for the menu bar, its hot
    // letters red.
    std::string coloured = tmux->capture(true);
    std::string bar = coloured.substr(0, coloured.find('\n'));
    EXPECT_EQ(penAt(coloured, 0, "ile"), "fg 38;5;16 bg 48;5;248") << bar;
    EXPECT_EQ(penAt(coloured, 0, "F"), "fg 38;5;124 bg 48;5;248") << bar;

    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
    rows = tmux->rows();
    EXPECT_EQ(rows[0].rfind("  File  Edit", 0), 0u);
    EXPECT_NE(rows[24].find("Alt-X Exit"), std::string::npos);
    EXPECT_NE(rows[12].find("░░░░"), std::string::npos) << "no desktop: " << rows[12];
}

TEST_F(VelumE2E, AltLettersOpenTheirMenus) {
    startToDesktop();
    const std::pair<const char*, const char*> menus[] = {
        {"M-f", "Wipe File"},         {"M-e", "Show clipboard"},     {"M-o", "PGP Configuration"},
        {"M-k", "Generate Key Pair"}, {"M-s", "Detach A Signature"}, {"M-h", "About"},
    };
    for (const auto& [key, item] : menus) {
        SCOPED_TRACE(key);
        tmux->sendKeys({key});
        ASSERT_TRUE(tmux->waitFor(item));
        tmux->sendKeys({"Escape"});
        ASSERT_TRUE(tmux->waitForGone(item));
    }
}

TEST_F(VelumE2E, HelpAboutShowsTheAboutBoxAgain) {
    startToDesktop();
    tmux->sendKeys({"M-h"});
    ASSERT_TRUE(tmux->waitFor("About"));
    tmux->sendText("a");
    ASSERT_TRUE(tmux->waitFor("Velum V1.0"));
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
}

TEST_F(VelumE2E, MenusWorkWithArrowsAndEnter) {
    startToDesktop();
    // Help is the last menu: Left from File wraps round to it; its second
    // item is About.
    tmux->sendKeys({"M-f"});
    ASSERT_TRUE(tmux->waitFor("Wipe File"));
    tmux->sendKeys({"Left"});
    ASSERT_TRUE(tmux->waitFor("About"));
    tmux->sendKeys({"Down", "Enter"});
    ASSERT_TRUE(tmux->waitFor("Velum V1.0"));
    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
}

TEST_F(VelumE2E, TheMouseOpensAMenuAndPicksAnItem) {
    startToDesktop();
    // "Help" is the last title of the bar; About its second item.
    auto [helpX, helpY] = tmux->locate("Help");
    ASSERT_EQ(helpY, 0);
    tmux->click(helpX, 0);
    ASSERT_TRUE(tmux->waitFor("About"));
    auto [aboutX, aboutY] = tmux->locate("About");
    ASSERT_GT(aboutY, 0);
    tmux->click(aboutX + 1, aboutY);
    ASSERT_TRUE(tmux->waitFor("Velum V1.0"));
    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
}

TEST_F(VelumE2E, FunctionAndAltKeysOpenTheirDialogs) {
    startToDesktop();
    const std::pair<const char*, const char*> dialogs[] = {
        {"F7", "Encrypt A File"},  {"F6", "Decrypt A File"},
        {"F9", "Signing A File"},  {"M-a", "Add Key to Ring"},
        {"M-t", "Extract Key"},    {"M-v", "View Key Ring"},
        {"M-r", "Edit Key Rings"}, {"M-m", "Disable/Enable Public Key"},
    };
    for (const auto& [key, title] : dialogs) {
        SCOPED_TRACE(key);
        tmux->sendKeys({key});
        ASSERT_TRUE(tmux->waitFor(title));
        tmux->sendKeys({"Escape"});
        ASSERT_TRUE(tmux->waitForGone(title));
    }
}

TEST_F(VelumE2E, AltXQuitsAndTheShellIsUsable) {
    startToDesktop();
    tmux->sendKeys({"M-x"});
    expectShellUsable(0);
}

TEST_F(VelumE2E, QuitsFromTheAboutBoxToo) {
    startVelum();
    tmux->sendKeys({"Escape", "M-x"});
    expectShellUsable(0);
}

// The prompt after a PGP run is left on the terminal's normal screen; what
// the shell writes once velum has ended starts on a line of its own.
TEST_F(VelumE2E, AfterAPgpRunTheShellStartsOnAFreshLine) {
    startToDesktop();
    tmux->sendKeys({"M-g"}); // no PGP at the configured path: the run fails
    ASSERT_TRUE(tmux->waitFor("Press any key to continue."));
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitFor("No Such File Or Directory"));
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitForGone("No Such File Or Directory"));
    tmux->sendKeys({"M-x"});
    expectShellUsable(0);
    bool seen = false;
    for (const std::string& row : tmux->rows())
        if (row.find("Press any key to continue.") != std::string::npos) {
            seen = true;
            EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), "Press any key to continue.")
                << tmux->dump();
        }
    EXPECT_TRUE(seen) << tmux->dump();
}

TEST_F(VelumE2E, TheDosShellGetsACleanTerminalAndVelumComesBack) {
    startShell();
    tmux->sendLine(std::string("SHELL=/bin/sh ") + velum);
    ASSERT_TRUE(tmux->waitFor("Velum V1.0"));
    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
    tmux->sendKeys({"M-d"});
    ASSERT_TRUE(tmux->waitFor("Type EXIT to return..."));
    expectCookedTerminal();

    tmux->sendLine("exit");
    ASSERT_TRUE(tmux->waitFor("  File  Edit  Options"));
    EXPECT_EQ(tmux->format("#{alternate_on}"), "1");
    EXPECT_EQ(tmux->format("#{mouse_sgr_flag}"), "1");
    EXPECT_TRUE(tmux->waitForGone("Type EXIT"));
    // Keys are read raw again.
    tmux->sendKeys({"M-h"});
    tmux->sendText("a");
    ASSERT_TRUE(tmux->waitFor("Velum V1.0"));
    tmux->sendKeys({"Escape", "M-x"});
    expectShellUsable(0);
}

TEST_F(VelumE2E, AResizeRedrawsAtTheNewSize) {
    startToDesktop();
    tmux->resize(100, 30);
    ASSERT_TRUE(tmux->waitFor("Alt-X Exit"));
    EXPECT_TRUE(tmux->waitForTextOnRow(29, "Alt-X Exit"));
    std::string desktopRow;
    for (int i = 0; i < 100; ++i)
        desktopRow += "░";
    EXPECT_EQ(tmux->row(15), desktopRow);

    // Smaller than the design size: clipped, and still working.
    tmux->resize(60, 20);
    EXPECT_TRUE(tmux->waitForTextOnRow(19, "Alt-X Exit"));
    tmux->sendKeys({"M-h"});
    tmux->sendText("a");
    EXPECT_TRUE(tmux->waitFor("Velum V1.0"));
    tmux->sendKeys({"Escape", "M-x"});
    expectShellUsable(0);
}

TEST_F(VelumE2E, WithoutColoursTheScreenIsMonochrome) {
    startVelum("NO_COLOR=1 ");
    tmux->sendKeys({"Escape", "M-f"});
    ASSERT_TRUE(tmux->waitFor("Wipe File"));
    std::string coloured = tmux->capture(true);
    // No colour at all, but reverse video for the bar and menus.
    for (const char* sgr : {"[30m", "[31m", "[34m", "[47m", "[44m", "[97m", "[38;", "[48;"})
        EXPECT_EQ(coloured.find(sgr), std::string::npos) << sgr;
    EXPECT_NE(coloured.find("\x1b[7m"), std::string::npos);
    tmux->sendKeys({"Escape", "M-x"});
    expectShellUsable(0);
}

// Which colours the terminal gets for a gray dialog, as the environment
// chooses them: its title and focused label white, its hot letters yellow,
// on light gray.
struct ColourCase {
    const char* what;
    const char* prefix; // before the command
    const char *white, *yellow, *gray;
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
    return os << c.what;
}

class VelumColours : public VelumE2E, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(VelumColours, OfAGrayDialog) {
    const ColourCase& c = GetParam();
    startVelum(c.prefix);
    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitForGone("Velum V1.0"));
    tmux->sendKeys({"F7"});
    ASSERT_TRUE(tmux->waitFor("Encrypt A File"));
    std::string screen = tmux->capture(true);
    std::string white = std::string("fg ") + c.white + " bg " + c.gray;
    std::string yellow = std::string("fg ") + c.yellow + " bg " + c.gray;
    EXPECT_EQ(penAt(screen, 2, " Encrypt A File "), white) << screen;
    EXPECT_EQ(penAt(screen, 3, "T"), yellow);       // the first label's hot letter
    EXPECT_EQ(penAt(screen, 3, "ext File"), white); // its control has the focus
    EXPECT_EQ(penAt(screen, 5, "R"), yellow);       // the next label's
    tmux->sendKeys({"Escape", "M-x"});
    expectShellUsable(0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, VelumColours,
    ::testing::Values(ColourCase{"VgaAs256Colours", "", "38;5;231", "38;5;227", "48;5;248"},
                      // White is the cube's own white: the same colour, shorter.
                      ColourCase{"VgaIn24Bits", "COLORTERM=truecolor ", "38;5;231",
                                 "38;2;255;255;85", "48;2;170;170;170"},
                      ColourCase{"TheTerminalsOwn", "COLORTERM=truecolor VELUM_PALETTE=terminal ",
                                 "97", "93", "47"},
                      ColourCase{"EightColours", "TERM=xterm ", "37", "33", "47"},
                      ColourCase{"VgaAskedFor", "TERM=xterm VELUM_PALETTE=vga ", "38;5;231",
                                 "38;5;227", "48;5;248"}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.what); });

struct SignalCase {
    const char* name;
    int signal;
    bool sanitizerMayReport; // a sanitizer takes it over and exits its way
};

std::ostream& operator<<(std::ostream& os, const SignalCase& c) {
    return os << "SIG" << c.name;
}

class VelumSignals : public VelumE2E, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(VelumSignals, LeaveTheTerminalClean) {
    const SignalCase& c = GetParam();
    startToDesktop();
    int pid = tmux->processPid("velum");
    ASSERT_GT(pid, 0) << "velum's process not found";
    ASSERT_EQ(kill(pid, c.signal), 0);
#ifdef VELUM_SANITIZED
    if (c.sanitizerMayReport) {
        ASSERT_TRUE(tmux->waitForPrompt());
        EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
        return;
    }
#endif
    expectShellUsable(128 + c.signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, VelumSignals,
                         ::testing::Values(SignalCase{"TERM", SIGTERM, false},
                                           SignalCase{"HUP", SIGHUP, false},
                                           SignalCase{"INT", SIGINT, false},
                                           SignalCase{"SEGV", SIGSEGV, true},
                                           SignalCase{"ABRT", SIGABRT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ended by the system while a window holds unsaved text: the text is
// written beside its file (an untitled one as velum.save) before the
// terminal is given back.
class VelumEmergencySave : public VelumE2E, public ::testing::WithParamInterface<int> {};

TEST_P(VelumEmergencySave, KeepsUnsavedTexts) {
    { std::ofstream(dir + "/letter.txt") << "old text\n"; }
    startToDesktop();
    tmux->sendKeys({"F4"});
    ASSERT_TRUE(tmux->waitFor("Untitled"));
    tmux->sendText("never saved");
    tmux->sendKeys({"F3"});
    ASSERT_TRUE(tmux->waitFor("Open File"));
    tmux->sendKeys({"C-y"});
    tmux->sendText("letter.txt");
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitFor("letter.txt "));
    tmux->sendText("new ");
    ASSERT_TRUE(tmux->waitFor("new old text")) << "the typed text is in the window";
    int pid = tmux->processPid("velum");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, GetParam()), 0);
    expectShellUsable(128 + GetParam());
    std::ifstream untitled(dir + "/velum.save");
    std::string text((std::istreambuf_iterator<char>(untitled)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "never saved");
    std::ifstream named(dir + "/letter.txt.save");
    std::string copy((std::istreambuf_iterator<char>(named)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copy, "new old text\n");
    std::ifstream original(dir + "/letter.txt");
    std::string kept((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old text\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, VelumEmergencySave, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

TEST_F(VelumE2E, ClosingTheTerminalEndsVelum) {
    startToDesktop();
    int pid = tmux->processPid("velum");
    ASSERT_GT(pid, 0);
    tmux->closeTerminal();
    // It ends (SIGHUP, and reads that fail) rather than spinning on a dead
    // terminal.
    bool gone = false;
    for (int i = 0; i < defaultTimeoutMs / 30 && !gone; ++i) {
        gone = kill(pid, 0) != 0;
        if (!gone)
            usleep(30000);
    }
    EXPECT_TRUE(gone) << "velum still runs after its terminal closed";
}

TEST_F(VelumE2E, WithoutAUsableTerminalOneLineAndStatusOne) {
    struct Refusal {
        std::string before, after; // around velum on the command line
        std::string message;
        int status; // of the whole line, a pipeline's being its last command's
    };
    const Refusal refusals[] = {
        {"TERM=nosuchterminal ", "", "velum: unknown terminal type 'nosuchterminal'", 1},
        {"env -u TERM ", "", "velum: TERM is not set", 1},
        {"", " </dev/null", "velum: standard input is not a terminal", 1},
        {"", " | cat", "velum: standard output is not a terminal", 0},
    };
    startShell();
    int n = 0;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        // Each line's status is marked with its number, and the next line
        // is typed only at the shell's prompt again.
        std::string mark = "line " + std::to_string(++n) + " rc=";
        tmux->sendLine(r.before + velum + r.after + "; echo \"" + mark + "$?\"");
        EXPECT_TRUE(tmux->waitForRow(r.message));
        EXPECT_TRUE(tmux->waitForRow(mark + std::to_string(r.status)));
        ASSERT_TRUE(tmux->waitForPrompt());
    }
    expectShellUsable(0);
}

TEST(VelumHelp, NamesTheColourChoices) {
    FILE* out = popen((std::string(velum) + " --help").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    EXPECT_EQ(pclose(out), 0);
    for (const char* word :
         {"Usage: velum", "VELUM_PALETTE=vga", "VELUM_PALETTE=terminal", "COLORTERM", "NO_COLOR"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " not in:\n" << text;
}

} // namespace

// A megabyte pasted into an editor window (tmux sends it between the
// bracketed-paste marks Velum asked for) is one insertion: the window takes
// what fits, one box says the rest did not, and Velum answers at once.
TEST_F(VelumE2E, AMegabytePasteIsOneInsertion) {
    startToDesktop();
    tmux->sendKeys({"F4"});
    ASSERT_TRUE(tmux->waitFor("Untitled"));
    std::string big;
    for (int i = 0; big.size() < (1u << 20); ++i)
        big += "pasted line " + std::to_string(i) + "\n";
    tmux->paste(big);
    ASSERT_TRUE(tmux->waitFor("Not enough memory for this"));
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitForGone("Not enough memory"));
    // The window holds the first 65,504 bytes, and the cursor stands at
    // their end: nothing else was typed.
    const std::string taken = big.substr(0, 65504);
    const size_t lines = std::count(taken.begin(), taken.end(), '\n');
    const size_t column = taken.size() - taken.rfind('\n');
    ASSERT_TRUE(
        tmux->waitFor(" " + std::to_string(lines + 1) + ":" + std::to_string(column) + " "));
    tmux->sendKeys({"M-x"});
    ASSERT_TRUE(tmux->waitFor("Save untitled file?"));
    tmux->sendText("n");
    expectShellUsable(0);
    // Bracketed paste is off again: the shell gets a paste as plain text.
    tmux->paste("echo pasted-$((6*7))\n");
    ASSERT_TRUE(tmux->waitFor("\npasted-42"));
}

// Without bracketed paste a paste comes as keys; the ones queued behind a
// key that opens a message box do not answer it.
TEST_F(VelumE2E, KeysTypedBeforeAMessageBoxShowedDoNotAnswerIt) {
    startToDesktop();
    tmux->sendKeys({"F4"});
    ASSERT_TRUE(tmux->waitFor("Untitled"));
    tmux->paste("abc\x1bxn", false); // "abc", Alt-X, then "n" for No
    ASSERT_TRUE(tmux->waitFor("Save untitled file?"));
    ASSERT_TRUE(tmux->waitForInputWait());
    EXPECT_NE(tmux->capture().find("Save untitled file?"), std::string::npos) << tmux->dump();
    tmux->sendText("n");
    expectShellUsable(0);
}
