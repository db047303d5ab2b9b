// The settings, the pass phrase and PGP runs in a real terminal, with the
// recording stand-in in PGP's place.

#include "standin_home.h"
#include "tests/unit/platform/lockedmemory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char notFound[] = "Configuartion File Not Found.";
const char prompt[] = "Press any key to continue.";

class SettingsE2E : public StandinHome {
protected:
    // SCONFIG.CFG naming `pgp` as PGP and the test's directory as the
    // working directory, with no default user id.
    void writeSettings(const std::string& pgp) { StandinHome::writeSettings(pgp, ""); }

    // Runs Alt-G and leaves the terminal at the prompt after the run.
    void generateKey(TmuxSession& tmux) {
        tmux.sendKeys({"M-g"});
        ASSERT_TRUE(tmux.waitFor(prompt));
    }

    std::string arguments() const {
        std::string record = readFile(log), args;
        for (std::size_t at = record.find("arg["); at != std::string::npos;
             at = record.find("arg[", at + 1))
            args += record.substr(at, record.find('\n', at) - at + 1);
        return args;
    }
};

TEST_F(SettingsE2E, FirstStartSaysTheFileIsMissingThenSavesTheDefaults) {
    {
        TmuxSession tmux({VELUM_BINARY}, options());
        ASSERT_TRUE(tmux.waitFor("Velum V1.0"));
        ASSERT_TRUE(tmux.waitForInputWait());
        EXPECT_EQ(tmux.capture().find(notFound), std::string::npos) << "the about box comes first";
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitFor(notFound));
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone(notFound));

        tmux.sendKeys({"M-o"});
        ASSERT_TRUE(tmux.waitFor("Shell Parameters"));
        tmux.sendKeys({"s"});
        ASSERT_TRUE(tmux.waitFor("Shell Configuartion"));
        // The input lines show the start of the values (they are wider than
        // the lines): the start-up directory and "/pgp".
        EXPECT_TRUE(tmux.waitFor(dir.substr(0, 20)));
        EXPECT_TRUE(tmux.waitFor("pubring.pgp"));
        EXPECT_TRUE(tmux.waitFor("[X] Force \"YES\""));
        EXPECT_TRUE(tmux.waitFor("[ ] Batch Mode"));
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("Shell Configuartion"));
        EXPECT_EQ(readFile(dir + "/SCONFIG.CFG"),
                  dir + "/pgp\r\n" + dir + "\r\n" + dir + "\r\n\r\n");
    }
    TmuxSession again({VELUM_BINARY}, options());
    ASSERT_TRUE(again.waitFor("Velum V1.0"));
    again.sendKeys({"Enter"});
    ASSERT_TRUE(again.waitForGone("Velum V1.0"));
    ASSERT_TRUE(again.waitForInputWait());
    EXPECT_EQ(again.capture().find(notFound), std::string::npos) << "the saved file is read";
}

TEST_F(SettingsE2E, AltGRunsPgpOnAClearedScreenAndTheDesktopComesBack) {
    writeSettings(STANDIN_PATH);
    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    const std::string before = tmux.capture();

    generateKey(tmux);
    EXPECT_TRUE(tmux.waitFor("pgp_standin: <-kg> <+FORCE>"));
    EXPECT_EQ(tmux.capture().find("Options"), std::string::npos) << "the screen was cleared";
    EXPECT_EQ(arguments(), "arg[1]=<-kg>\narg[2]=<+FORCE>\n");
    EXPECT_NE(readFile(log).find("PGPPASS=unset\ncwd=<" + dir + ">"), std::string::npos);

    tmux.sendKeys({"Escape"}); // a key that changes nothing on the desktop
    ASSERT_TRUE(tmux.waitForGone(prompt));
    tmux.waitForQuiet();
    EXPECT_EQ(tmux.capture(), before);
}

TEST_F(SettingsE2E, TheKeyThatEndsTheWaitReachesTheApplication) {
    writeSettings(STANDIN_PATH);
    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    generateKey(tmux);
    tmux.sendKeys({"M-o"});
    EXPECT_TRUE(tmux.waitFor("Change Current Password")) << "Alt-O opened the Options menu";
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitForGone("Change Current Password"));

    // A function key arrives as several bytes; all of them wait for the
    // application.
    generateKey(tmux);
    tmux.sendKeys({"F8"});
    EXPECT_TRUE(tmux.waitFor("Please enter Password")) << "F8 opened the pass-phrase dialog";
}

TEST_F(SettingsE2E, BatchModeMarkedInTheDialogComesBeforeForce) {
    writeSettings(STANDIN_PATH);
    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    tmux.sendKeys({"M-o"});
    ASSERT_TRUE(tmux.waitFor("Shell Parameters"));
    tmux.sendKeys({"s"});
    ASSERT_TRUE(tmux.waitFor("[ ] Batch Mode"));
    tmux.sendKeys({"M-b"});
    ASSERT_TRUE(tmux.waitFor("[X] Batch Mode"));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("Shell Configuartion"));
    generateKey(tmux);
    EXPECT_EQ(arguments(), "arg[1]=<-kg>\narg[2]=<+BATCHMODE>\narg[3]=<+FORCE>\n");
}

TEST_F(SettingsE2E, F8HandsThePassPhraseToPgpAndShowsOnlyAsterisks) {
    writeSettings(STANDIN_PATH);
    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    tmux.sendKeys({"F8"});
    ASSERT_TRUE(tmux.waitFor("Change Password"));
    tmux.sendText("top secret");
    ASSERT_TRUE(tmux.waitFor("**********"));
    EXPECT_EQ(tmux.capture().find("secret"), std::string::npos);
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("Change Password"));
    generateKey(tmux);
    std::string record = readFile(log);
    EXPECT_NE(record.find("PGPPASS=set length=10\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("secret"), std::string::npos);
}

// Runs `command` where memory cannot be locked: no RLIMIT_MEMLOCK and, for
// root, no CAP_IPC_LOCK. Empty when the system does not allow that.
std::vector<std::string> withoutMemoryLocks(std::vector<std::string> command) {
    std::vector<std::string> prefix = {"prlimit", "--memlock=0"};
    if (geteuid() == 0)
        prefix.insert(prefix.begin(), {"setpriv", "--bounding-set", "-ipc_lock", "--inh-caps",
                                       "-ipc_lock", "--ambient-caps", "-all"});
    std::string probe;
    for (const auto& word : prefix)
        probe += word + " ";
    if (std::system((probe + "true >/dev/null 2>&1").c_str()) != 0)
        return {};
    prefix.insert(prefix.end(), command.begin(), command.end());
    return prefix;
}

TEST_F(SettingsE2E, ThePassPhraseSetWithF8IsHeldInLockedMemory) {
    if (memoryLocksAreIgnored())
        GTEST_SKIP() << "mlock locks nothing in this build (a sanitizer's runtime ignores it)";
    writeSettings(STANDIN_PATH);
    TmuxSession tmux({VELUM_BINARY}, options());
    start(tmux);
    const int velum = tmux.processPid("velum");
    ASSERT_GT(velum, 0) << tmux.dump();
    EXPECT_EQ(lockedKilobytes(velum), 0) << "nothing is locked before a pass phrase is typed";
    tmux.sendKeys({"F8"});
    ASSERT_TRUE(tmux.waitFor("Change Password"));
    tmux.sendText("top secret");
    ASSERT_TRUE(tmux.waitFor("**********"));
    EXPECT_GT(lockedKilobytes(velum), 0) << "the line typed into";
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("Change Password"));
    EXPECT_GT(lockedKilobytes(velum), 0) << "the session's pass phrase";
    EXPECT_EQ(tmux.capture().find("could not be locked"), std::string::npos) << tmux.dump();
}

TEST_F(SettingsE2E, APassPhraseThatCannotBeLockedIsSaidOnce) {
    if (memoryLocksAreIgnored())
        GTEST_SKIP() << "mlock locks nothing in this build (a sanitizer's runtime ignores it)";
    writeSettings(STANDIN_PATH);
    std::vector<std::string> command = withoutMemoryLocks({VELUM_BINARY});
    if (command.empty())
        GTEST_SKIP() << "this system does not let a program give up locking memory";
    TmuxSession tmux(command, options());
    start(tmux);
    const char said[] = "The pass phrase could not be locked"; // the box wraps the rest
    for (int time = 0; time < 2; ++time) {
        tmux.sendKeys({"F8"});
        ASSERT_TRUE(tmux.waitFor("Change Password"));
        tmux.sendText("top secret");
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("Change Password"));
        if (time == 0) {
            ASSERT_TRUE(tmux.waitFor(said)) << tmux.dump();
            tmux.sendKeys({"Enter"});
            ASSERT_TRUE(tmux.waitForGone(said));
        } else {
            tmux.waitForQuiet();
            EXPECT_EQ(tmux.capture().find(said), std::string::npos) << tmux.dump();
        }
    }
    // The pass phrase was taken all the same.
    generateKey(tmux);
    EXPECT_NE(readFile(log).find("PGPPASS=set length=10\n"), std::string::npos);
}

TEST_F(SettingsE2E, FailuresShowTheirMessageAfterTheKey) {
    struct {
        const char* name;
        std::string pgp;
        std::map<std::string, std::string> env;
        const char* message;
    } cases[] = {
        {"missing", dir + "/missing", {}, "No Such File Or Directory"},
        {"nonzero exit", STANDIN_PATH, {{"VELUM_STANDIN_EXIT", "2"}}, "PGP Terminated Abnormally"},
    };
    for (const auto& c : cases) {
        writeSettings(c.pgp);
        TmuxSession tmux({VELUM_BINARY}, options(c.env));
        start(tmux);
        generateKey(tmux);
        ASSERT_TRUE(tmux.waitForInputWait());
        EXPECT_EQ(tmux.capture().find(c.message), std::string::npos)
            << c.name << ": not before the key";
        tmux.sendKeys({"Space"});
        EXPECT_TRUE(tmux.waitFor(c.message)) << c.name;
        EXPECT_TRUE(tmux.waitFor("Keys")) << c.name << ": the desktop is back behind it";
        tmux.sendKeys({"Enter"});
        EXPECT_TRUE(tmux.waitForGone(c.message)) << c.name;
    }
}

TEST_F(SettingsE2E, CtrlCEndsPgpButNotTheShell) {
    writeSettings(STANDIN_PATH);
    TmuxSession tmux({VELUM_BINARY}, options({{"VELUM_STANDIN_READ", "1"}}));
    start(tmux);
    tmux.sendKeys({"M-g"});
    ASSERT_TRUE(tmux.waitFor("pgp_standin: <-kg> <+FORCE>"));
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor(prompt));
    tmux.sendKeys({"C-c"}); // at the prompt too
    tmux.sendKeys({"Space"});
    // The Space came after the Ctrl-C: the message it brings shows that the
    // shell outlived the Ctrl-C.
    EXPECT_TRUE(tmux.waitFor("PGP Terminated Abnormally"));
    EXPECT_EQ(tmux.exitStatus(), -1) << "the shell is still running";
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForGone("PGP Terminated Abnormally"));
    tmux.sendKeys({"M-o"});
    EXPECT_TRUE(tmux.waitFor("Shell Parameters")) << "the shell still answers";
}

} // namespace
