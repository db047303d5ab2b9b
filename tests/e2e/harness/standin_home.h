// A private working directory for Velum in tmux with the recording stand-in
// in PGP's place: the fixture the e2e tests of the PGP runs share. SETTINGS
// names the program, the directory as working and save directory, and a user
// id; the stand-in records each run in `log`.
#pragma once

#include "files.h"
#include "tmux_session.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

class StandinHome : public ::testing::Test {
protected:
    std::string dir, log;

    void SetUp() override {
        char pattern[] = "/tmp/velum-e2e-standin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        log = dir + "/standin.log";
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        int ignored = std::system(command.c_str());
        (void)ignored;
    }

    // SCONFIG.CFG naming `pgp` as PGP, the test's directory as working and
    // save directory, and `userId` as the default user id.
    void writeSettings(const std::string& pgp, const std::string& userId) {
        std::ofstream(dir + "/SCONFIG.CFG", std::ios::binary) << pgp << "\r\n"
                                                              << dir << "\r\n"
                                                              << dir << "\r\n"
                                                              << userId << "\r\n";
    }

    // Velum in the test's directory, the stand-in writing to `log`.
    TmuxSession::Options options(std::map<std::string, std::string> env = {}) const {
        TmuxSession::Options o;
        o.cwd = dir;
        o.env = std::move(env);
        o.env["VELUM_STANDIN_LOG"] = log;
        return o;
    }

    // Closes the about box of a Velum that has its settings.
    static void start(TmuxSession& tmux) {
        ASSERT_TRUE(tmux.waitFor("Velum V1.0"));
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitForGone("Velum V1.0"));
        tmux.waitForQuiet();
    }
};
