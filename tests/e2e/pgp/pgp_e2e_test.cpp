// The PGP operations in a real terminal: each key opens its dialog, and a
// confirmed dialog runs the recording stand-in with the words of its
// command line; the DOS shell drops to an interpreter and comes back.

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

using Words = std::vector<std::string>;

const char prompt[] = "Press any key to continue.";

class PgpE2E : public StandinHome {
protected:
    void SetUp() override {
        StandinHome::SetUp();
        writeSettings(STANDIN_PATH, "alice");
    }

    // The arguments of every run the stand-in recorded, in order.
    std::vector<Words> runs() const {
        std::vector<Words> all;
        const std::string record = readFile(log);
        size_t at = 0;
        while (at < record.size()) {
            size_t end = record.find('\n', at);
            if (end == std::string::npos)
                end = record.size();
            const std::string line = record.substr(at, end - at);
            if (line == "run")
                all.emplace_back();
            else if (line.rfind("arg[", 0) == 0 && !all.empty()) {
                const size_t open = line.find('<'), close = line.rfind('>');
                all.back().push_back(line.substr(open + 1, close - open - 1));
            }
            at = end + 1;
        }
        return all;
    }
};

struct Operation {
    const char* key;
    const char* title;
    std::vector<std::vector<std::string>> steps; // {"text", ...} or key names
    Words expected;
};

// A step of one element starting with '=' is typed text; anything else is a
// list of tmux key names.
void perform(TmuxSession& tmux, const std::vector<std::string>& step) {
    if (step.size() == 1 && step[0].rfind("=", 0) == 0)
        tmux.sendText(step[0].substr(1));
    else
        tmux.sendKeys(step);
    tmux.waitForQuiet(100);
}

TEST_F(PgpE2E, EveryOperationKeyRunsPgpWithTheWordsOfItsDialog) {
    const Operation operations[] = {
        {"F7",
         "Encrypt A File",
         {{"=letter.txt"}, {"Tab"}, {"=bob"}, {"M-s"}, {"M-n"}},
         {"-esa", "letter.txt", "bob", "-u", "alice", "+FORCE"}},
        {"F6",
         "Decrypt A File",
         {{"=letter.txt.pgp"}, {"Tab"}, {"=out.txt"}},
         {"letter.txt.pgp", "-o", "out.txt", "+FORCE"}},
        {"F9",
         "Signing A File",
         {{"Tab"}, {"=letter.txt"}},
         {"-s", "letter.txt", "-u", "alice", "+FORCE"}},
        {"F10", "Check Signature", {{"=letter.txt.asc"}}, {"letter.txt.asc", "+FORCE"}},
        {"M-u", "Detach Signature", {{"=letter.txt.pgp"}}, {"-b", "letter.txt.pgp", "+FORCE"}},
        {"M-a",
         "Add Key to Ring",
         {{"M-k"}, {"=keys.asc"}},
         {"-ka", "keys.asc", "pubring.pgp", "+FORCE"}},
        {"M-t",
         "Extract Key",
         {{"M-a"}, {"M-k"}, {"=alice.asc"}},
         {"-kxa", "alice", "alice.asc", "pubring.pgp", "+FORCE"}},
        {"M-v", "View Key Ring", {{"M-s"}}, {"-kv", "secring.pgp", "+FORCE"}},
        {"M-r", "Edit Key Rings", {{"M-r"}}, {"-kr", "alice", "pubring.pgp", "+FORCE"}},
        {"M-m", "Disable/Enable Public Key", {{"=bob"}}, {"-kd", "bob", "+FORCE"}},
    };

    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    const std::string desktop = tmux.capture();
    std::vector<Words> expected;
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.title);
        tmux.sendKeys({op.key});
        ASSERT_TRUE(tmux.waitFor(op.title));
        for (const auto& step : op.steps)
            perform(tmux, step);
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitFor(prompt));
        tmux.sendKeys({"Right"}); // a key that changes nothing on the desktop
        ASSERT_TRUE(tmux.waitForGone(prompt));
        tmux.waitForQuiet();
        EXPECT_EQ(tmux.capture(), desktop) << "the desktop is back as it was";
        expected.push_back(op.expected);
    }
    EXPECT_EQ(runs(), expected);
}

TEST_F(PgpE2E, AMissingFieldShowsItsMessageAndRunsNothing) {
    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    tmux.sendKeys({"F7"});
    ASSERT_TRUE(tmux.waitFor("Encrypt A File"));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Please Specify A Text File"));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("Please Specify A Text File"));
    ASSERT_TRUE(tmux.waitForInputWait());
    EXPECT_EQ(tmux.capture().find("Encrypt A File"), std::string::npos)
        << "the dialog is not shown again";
    tmux.sendKeys({"M-r"});
    ASSERT_TRUE(tmux.waitFor("Edit Key Rings"));
    tmux.sendKeys({"M-r"});
    tmux.sendKeys({"M-e"});
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Please Mark Only One Remove Option"));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("Please Mark Only One Remove Option"));
    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_TRUE(runs().empty());
}

class DosShellE2E : public PgpE2E {
protected:
    std::string script, record;

    // SHELL names a script that records what it inherited, writes a word
    // and waits for a line, as an interpreter waits for EXIT. tmux puts its
    // own SHELL into a new pane, so the variable is set just before Velum
    // starts, and COMSPEC, which would win, is removed.
    std::vector<std::string> velumWithShell() {
        script = dir + "/shell.sh";
        record = dir + "/shell.log";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "{ echo \"PGPPASS=${PGPPASS-unset}\"; pwd; } > '" << record
                              << "'\n"
                              << "printf 'in the shell'\n"
                              << "read line\n";
        chmod(script.c_str(), 0700);
        return {"/usr/bin/env", "-u", "COMSPEC", "SHELL=" + script, VELUM_BINARY};
    }

    // Alt-D, then the end of the interpreter; the desktop must come back
    // exactly as it was.
    static void shellAndBack(TmuxSession& tmux, const std::string& mustVanish) {
        tmux.waitForQuiet();
        const std::string desktop = tmux.capture();
        tmux.sendKeys({"M-d"});
        ASSERT_TRUE(tmux.waitFor("Type EXIT to return...in the shell"))
            << "the interpreter's output follows on the same line";
        EXPECT_EQ(tmux.capture().find(mustVanish), std::string::npos) << "the screen was cleared";
        tmux.sendKeys({"Enter"}); // ends the script, as EXIT ends a shell
        ASSERT_TRUE(tmux.waitForGone("Type EXIT to return..."));
        tmux.waitForQuiet();
        EXPECT_EQ(tmux.capture(), desktop);
    }
};

TEST_F(DosShellE2E, AltDRunsTheShellWithThePassPhraseAndComesBack) {
    TmuxSession tmux(velumWithShell(), options());
    start(tmux);
    tmux.sendKeys({"F8"});
    ASSERT_TRUE(tmux.waitFor("Change Password"));
    tmux.sendText("open sesame");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("Change Password"));
    shellAndBack(tmux, "Signatures");
    EXPECT_EQ(readFile(record), "PGPPASS=open sesame\n" + dir + "\n");
    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
}

TEST_F(DosShellE2E, AnOpenWindowWithUnsavedTextComesBackUnchanged) {
    TmuxSession tmux(velumWithShell(), options());
    start(tmux);
    tmux.sendKeys({"F4"});
    ASSERT_TRUE(tmux.waitFor("Untitled"));
    tmux.sendText("a letter not yet saved");
    ASSERT_TRUE(tmux.waitFor("a letter not yet saved"));
    shellAndBack(tmux, "a letter not yet saved");
}

} // namespace
