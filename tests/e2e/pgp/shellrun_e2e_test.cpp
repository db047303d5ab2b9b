// Around a PGP run and the DOS shell in a real terminal: keys typed while
// "PGP Running" shows do not reach PGP; a failure message is seen and closed
// by a key of its own; a terminal resized while PGP or the shell runs is
// used at its new size on the return.

#include "standin_home.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char prompt[] = "Press any key to continue.";

// The values of every "name=<value>" line the stand-in recorded, in order.
std::vector<std::string> recorded(const std::string& log, const std::string& name) {
    std::vector<std::string> values;
    const std::string record = readFile(log), start = name + "=<";
    for (size_t at = record.find(start); at != std::string::npos; at = record.find(start, at + 1)) {
        if (at != 0 && record[at - 1] != '\n')
            continue;
        const size_t open = at + start.size();
        values.push_back(record.substr(open, record.find(">\n", open) - open));
    }
    return values;
}

class ShellRunE2E : public StandinHome {
protected:
    void SetUp() override {
        StandinHome::SetUp();
        writeSettings(STANDIN_PATH, "alice");
    }

    // The interpreter of the DOS shell: a script that says where it is and
    // waits for a line, as an interpreter waits for EXIT. tmux puts its own
    // SHELL into a new pane, so the variable is set just before Velum
    // starts, and COMSPEC, which would win, is removed.
    std::vector<std::string> velumWithShell() {
        const std::string script = dir + "/shell.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf 'in the shell'\nread line\n";
        chmod(script.c_str(), 0700);
        return {"/usr/bin/env", "-u", "COMSPEC", "SHELL=" + script, VELUM_BINARY};
    }

    // The desktop laid out for 100x30: the status line on the last row, the
    // desktop's pattern across the whole width.
    static void expectDesktopAt100x30(TmuxSession& tmux) {
        EXPECT_TRUE(tmux.waitForTextOnRow(29, "Alt-X Exit"));
        std::string desktopRow;
        for (int i = 0; i < 100; ++i)
            desktopRow += "░";
        EXPECT_EQ(tmux.row(15), desktopRow) << tmux.dump();
        EXPECT_EQ(tmux.row(28), desktopRow) << tmux.dump();
        EXPECT_NE(tmux.row(0).find("File"), std::string::npos) << tmux.dump();
    }
};

// What is typed while the notice shows (before PGP starts) is dropped; PGP
// reads only what is typed once it runs. The keys must reach the terminal
// while the notice is still up; a machine too slow for that is given three
// tries.
TEST_F(ShellRunE2E, KeysTypedWhilePgpRunningShowsDoNotAnswerPgp) {
    TmuxSession tmux({VELUM_BINARY}, options({{"VELUM_STANDIN_READ", "1"}}));
    start(tmux);
    bool typedDuringTheNotice = false;
    size_t runs = 0;
    for (int attempt = 0; attempt < 3 && !typedDuringTheNotice; ++attempt) {
        tmux.sendKeys({"M-g"});
        ASSERT_TRUE(tmux.waitFor("PGP Running"));
        tmux.sendText("y");
        tmux.sendKeys({"Enter"});
        typedDuringTheNotice = tmux.capture().find("PGP Running") != std::string::npos;
        ASSERT_TRUE(tmux.waitFor("pgp_standin: <-kg> <+FORCE>"));
        tmux.waitForQuiet(300);
        EXPECT_EQ(tmux.capture().find(prompt), std::string::npos)
            << "PGP still waits for its answer" << tmux.dump();
        tmux.sendText("n");
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitFor(prompt));
        tmux.sendKeys({"Right"}); // a key that changes nothing on the desktop
        ASSERT_TRUE(tmux.waitForGone(prompt));
        ++runs;
    }
    ASSERT_TRUE(typedDuringTheNotice) << "the keys never came while the notice showed";
    EXPECT_EQ(recorded(log, "input"), std::vector<std::string>(runs, "n"));
    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
}

// Enter, Space and Esc end the prompt; the message after it stays until
// the user closes it.
TEST_F(ShellRunE2E, AFailureMessageWaitsForAKeyOfItsOwn) {
    TmuxSession tmux({VELUM_BINARY}, options({{"VELUM_STANDIN_EXIT", "1"}}));
    start(tmux);
    for (const char* key : {"Enter", "Space", "Escape"}) {
        SCOPED_TRACE(key);
        tmux.sendKeys({"M-g"});
        ASSERT_TRUE(tmux.waitFor(prompt));
        tmux.sendKeys({key});
        ASSERT_TRUE(tmux.waitFor("PGP Terminated Abnormally"));
        tmux.waitForQuiet(300);
        EXPECT_NE(tmux.capture().find("PGP Terminated Abnormally"), std::string::npos)
            << "the message still shows" << tmux.dump();
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("PGP Terminated Abnormally"));
    }
    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(recorded(log, "cwd").size(), 3u) << "PGP ran each time";
}

TEST_F(ShellRunE2E, ATerminalResizedWhilePgpRunsIsUsedAtItsNewSize) {
    TmuxSession tmux({VELUM_BINARY}, options({{"VELUM_STANDIN_READ", "1"}}));
    start(tmux);
    tmux.sendKeys({"M-g"});
    ASSERT_TRUE(tmux.waitFor("pgp_standin: <-kg> <+FORCE>"));
    tmux.resize(100, 30);
    tmux.waitForQuiet();
    tmux.sendKeys({"Enter"}); // PGP's answer
    ASSERT_TRUE(tmux.waitFor(prompt));
    tmux.sendKeys({"Right"});
    ASSERT_TRUE(tmux.waitForGone(prompt));
    expectDesktopAt100x30(tmux);
    // Still so after more keys, and menus open at the new size.
    tmux.sendKeys({"M-k"});
    ASSERT_TRUE(tmux.waitFor("Generate Key Pair"));
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitForGone("Generate Key Pair"));
    expectDesktopAt100x30(tmux);
    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
}

TEST_F(ShellRunE2E, ATerminalResizedInTheDosShellIsUsedAtItsNewSize) {
    TmuxSession tmux(velumWithShell(), options());
    start(tmux);
    tmux.sendKeys({"M-d"});
    ASSERT_TRUE(tmux.waitFor("Type EXIT to return...in the shell"));
    tmux.resize(100, 30);
    tmux.waitForQuiet();
    tmux.sendKeys({"Enter"}); // ends the script, as EXIT ends a shell
    ASSERT_TRUE(tmux.waitForGone("Type EXIT to return..."));
    expectDesktopAt100x30(tmux);
    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
}

} // namespace
