// A PGP program another user could have chosen is never run: with a pass
// phrase set, Velum says which path others control and why, runs nothing
// (the recording stand-in records no run), and runs the program once the
// path is the user's own again.

#include "standin_home.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another user, played by a uid no account has (the tests run as root).
const uid_t otherUser = 4242;

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class PgpTrustE2E : public StandinHome {
protected:
    std::string theirs, program;

    // The settings name DIR/theirs/pgp, a link to the stand-in in a folder
    // of the test's own.
    void SetUp() override {
        StandinHome::SetUp();
        theirs = dir + "/theirs";
        program = theirs + "/pgp";
        ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
        ASSERT_EQ(symlink(STANDIN_PATH, program.c_str()), 0);
        writeSettings(program, "alice");
    }

    TmuxSession::Options options() const {
        TmuxSession::Options o = StandinHome::options();
        o.width = 100;
        return o;
    }

    static void startWithPassPhrase(TmuxSession& tmux) {
        ASSERT_TRUE(tmux.waitFor("Velum V1.0"));
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("Velum V1.0"));
        tmux.sendKeys({"F8"});
        ASSERT_TRUE(tmux.waitFor("Change Password"));
        tmux.sendText("topsecret");
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("Change Password"));
    }

    // Alt-G, Generate Key Pair: the message box names the path and the
    // reason; no notice, no cleared screen, no prompt, no run.
    void expectRefused(TmuxSession& tmux, const std::string& path, const std::string& reason) {
        tmux.sendKeys({"M-g"});
        ASSERT_TRUE(tmux.waitFor("PGP was not run:"));
        ASSERT_TRUE(tmux.waitForInputWait());
        // The box wraps its text: compared without blanks, line ends and
        // frames.
        const std::string screen = tmux.capture();
        for (const std::string& part : {path, reason})
            EXPECT_NE(squeezed(screen).find(squeezed(part)), std::string::npos)
                << part << tmux.dump();
        EXPECT_EQ(screen.find("Press any key to continue."), std::string::npos);
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("PGP was not run:"));
        EXPECT_FALSE(exists(log)) << readFile(log);
    }

    // The text without blanks and box-drawing, so that a wrapped line
    // compares with the text it came from.
    static std::string squeezed(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80) {
                while (i + 1 < text.size() &&
                       (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                    ++i;
                continue;
            }
            if (c != ' ' && c != '\n')
                out += static_cast<char>(c);
        }
        return out;
    }
};

TEST_F(PgpTrustE2E, AProgramOthersControlIsNotRunAndGetsNoPassPhrase) {
    TmuxSession tmux({VELUM_BINARY}, options());
    ASSERT_NO_FATAL_FAILURE(startWithPassPhrase(tmux));

    // The folder holding the link is another user's: he could put his own
    // program there under the name.
    ASSERT_EQ(chown(theirs.c_str(), otherUser, static_cast<gid_t>(-1)), 0);
    ASSERT_NO_FATAL_FAILURE(expectRefused(tmux, theirs, "is owned by another user (uid 4242)"));

    // The folder the user's again, but writable by every user.
    ASSERT_EQ(chown(theirs.c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
    ASSERT_NO_FATAL_FAILURE(expectRefused(tmux, theirs, "is writable by others"));

    // The user's own folder: the program runs, with the pass phrase.
    ASSERT_EQ(chmod(theirs.c_str(), 0755), 0);
    tmux.sendKeys({"M-g"});
    ASSERT_TRUE(tmux.waitFor("Press any key to continue."));
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitForGone("Press any key to continue."));
    const std::string record = readFile(log);
    EXPECT_NE(record.find("arg[1]=<-kg>"), std::string::npos) << record;
    EXPECT_NE(record.find("PGPPASS=set length=9"), std::string::npos) << record;

    tmux.sendKeys({"M-x"});
    ASSERT_TRUE(tmux.waitForExit());
}

} // namespace
