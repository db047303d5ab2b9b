#include "platform/programtrust.h"

#include "tests/unit/platform/tempdir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Another user, played by a uid no account has.
const uid_t otherUser = 4242;

// A program in dir/bin/pgp and whatever a case does to it and around it;
// the paths are judged for the user running the tests.
void own(const std::string& path, uid_t user) {
    ASSERT_EQ(lchown(path.c_str(), user, static_cast<gid_t>(-1)), 0) << path;
}

// The cases below arrange the files through the fixture's members.
class ProgramTrustTest : public ::testing::Test {
public:
    TempDir dir;
    std::string bin = dir.file("bin");
    std::string program = bin + "/pgp";

    void SetUp() override {
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        dir.write("bin/pgp", "#!/bin/sh\n", 0755);
    }
    static bool asRoot() { return geteuid() == 0; }
    ProgramTrust judge(const std::string& path) const { return checkProgramTrust(path, geteuid()); }
};

struct Case {
    const char* name;
    bool needsRoot;                                               // chowns to another user
    std::function<void(ProgramTrustTest&, std::string&)> arrange; // may change the path judged
    ProgramTrust::Verdict verdict;
    const char* faultPath; // below dir; "" when trusted
    const char* reason;
};

class Cases : public ProgramTrustTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Cases, JudgeTheWholePathAsExecFollowsIt) {
    const Case& c = GetParam();
    if (c.needsRoot && !asRoot())
        GTEST_SKIP() << "chown to another user needs root";
    std::string judged = program;
    c.arrange(*this, judged);
    ProgramTrust trust = judge(judged);
    EXPECT_EQ(trust.verdict, c.verdict) << trust.path << " " << trust.reason;
    if (c.verdict == ProgramTrust::Controlled) {
        EXPECT_EQ(trust.path, *c.faultPath ? dir.file(c.faultPath) : dir.path());
        EXPECT_EQ(trust.reason, c.reason);
    }
}

const char others[] = "is writable by others";
const char group[] = "is writable by its group";
const char foreign[] = "is owned by another user (uid 4242)";
const char notYours[] = "is not yours and stands in a directory others can write";

INSTANTIATE_TEST_SUITE_P(ProgramTrust, Cases,
                         ::testing::Values(
                             Case{"OwnProgramInOwnDirectories", false,
                                  [](ProgramTrustTest&, std::string&) {}, ProgramTrust::Trusted, "",
                                  ""},
                             Case{"ProgramWritableByOthers", false,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.program.c_str(), 0757);
                                  },
                                  ProgramTrust::Controlled, "bin/pgp", others},
                             Case{"ProgramWritableByGroup", false,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.program.c_str(), 0775);
                                  },
                                  ProgramTrust::Controlled, "bin/pgp", group},
                             Case{"ProgramOfAnotherUser", true,
                                  [](ProgramTrustTest& t, std::string&) {
                                      own(t.program, otherUser);
                                  },
                                  ProgramTrust::Controlled, "bin/pgp", foreign},
                             Case{"DirectoryOfAnotherUser", true,
                                  [](ProgramTrustTest& t, std::string&) { own(t.bin, otherUser); },
                                  ProgramTrust::Controlled, "bin", foreign},
                             Case{"DirectoryWritableByGroup", false,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.bin.c_str(), 0775);
                                  },
                                  ProgramTrust::Controlled, "bin", group},
                             Case{"DirectoryWritableByOthersHigherUp", false,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.dir.path().c_str(), 0777);
                                  },
                                  ProgramTrust::Controlled, "", others},
                             // Sticky and open to all, as /tmp: only the owner of an entry may
                             // rename or remove it, so the user's own program is safe there...
                             Case{"OwnProgramInStickyDirectory", false,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.bin.c_str(), 01777);
                                  },
                                  ProgramTrust::Trusted, "", ""},
                             // ...and another's is not, nor a directory of another's...
                             Case{"ForeignProgramInStickyDirectory", true,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.bin.c_str(), 01777);
                                      own(t.program, otherUser);
                                  },
                                  ProgramTrust::Controlled, "bin/pgp", notYours},
                             Case{"StickyDirectoryOfAnotherUser", true,
                                  [](ProgramTrustTest& t, std::string&) {
                                      chmod(t.bin.c_str(), 01777);
                                      own(t.bin, otherUser);
                                  },
                                  ProgramTrust::Controlled, "bin", foreign},
                             // ...nor one that is missing there: anyone may put it in.
                             Case{"MissingFromStickyDirectory", false,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      chmod(t.bin.c_str(), 01777);
                                      judged = t.bin + "/absent";
                                  },
                                  ProgramTrust::Controlled, "bin/absent",
                                  "is missing from a directory others can write"},
                             // A link: its own directory, the link and everything on its target's
                             // path count.
                             Case{"OwnLinkToOwnProgram", false,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      judged = t.dir.file("pgp");
                                      symlink("bin/pgp", judged.c_str());
                                  },
                                  ProgramTrust::Trusted, "", ""},
                             Case{"LinkToAProgramInAForeignDirectory", true,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      mkdir(t.dir.file("home").c_str(), 0755);
                                      judged = t.dir.file("home/pgp");
                                      symlink(t.program.c_str(), judged.c_str());
                                      own(t.bin, otherUser);
                                  },
                                  ProgramTrust::Controlled, "bin", foreign},
                             Case{"LinkInAForeignDirectoryToOwnProgram", true,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      mkdir(t.dir.file("theirs").c_str(), 0755);
                                      judged = t.dir.file("theirs/pgp");
                                      symlink(t.program.c_str(), judged.c_str());
                                      own(t.dir.file("theirs"), otherUser);
                                  },
                                  ProgramTrust::Controlled, "theirs", foreign},
                             Case{"LinkOfAnotherUser", true,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      judged = t.dir.file("pgp");
                                      symlink("bin/pgp", judged.c_str());
                                      own(judged, otherUser);
                                  },
                                  ProgramTrust::Controlled, "pgp", foreign},
                             // A directory named on the way through a link to it: the link's
                             // target is judged, not the name.
                             Case{"DirectoryLinkToAnOpenDirectory", false,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      chmod(t.bin.c_str(), 0777);
                                      symlink("bin", t.dir.file("tools").c_str());
                                      judged = t.dir.file("tools/pgp");
                                  },
                                  ProgramTrust::Controlled, "bin", others},
                             // A relative target climbing out of the link's directory.
                             Case{"RelativeLinkUpwardsIntoAnOpenDirectory", false,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      mkdir(t.dir.file("home").c_str(), 0755);
                                      mkdir(t.dir.file("open").c_str(), 0777);
                                      chmod(t.dir.file("open").c_str(), 0777);
                                      t.dir.write("open/pgp", "#!/bin/sh\n", 0755);
                                      judged = t.dir.file("home/pgp");
                                      symlink("../open/pgp", judged.c_str());
                                  },
                                  ProgramTrust::Controlled, "open", others},
                             // A link to the system's own program: root's, in root's directories.
                             Case{"LinkToASystemProgram", false,
                                  [](ProgramTrustTest& t, std::string& judged) {
                                      judged = t.dir.file("pgp");
                                      symlink("/bin/sh", judged.c_str());
                                  },
                                  ProgramTrust::Trusted, "", ""}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ProgramTrustTest, ARelativePathIsJudgedFromTheCurrentDirectory) {
    InDirectory in(bin);
    EXPECT_EQ(judge("./pgp").verdict, ProgramTrust::Trusted);
    chmod(bin.c_str(), 0777);
    ProgramTrust trust = judge("pgp");
    EXPECT_EQ(trust.verdict, ProgramTrust::Controlled);
    EXPECT_EQ(trust.path, bin);
}

TEST_F(ProgramTrustTest, RootsFilesAreTrustedForEveryUser) {
    if (!asRoot())
        GTEST_SKIP() << "needs files of root's and of two users";
    // Judged for the other user, whose the test's directory becomes (it
    // stands in the sticky /tmp): the files of root's in it count as his
    // own...
    own(dir.path(), otherUser);
    EXPECT_EQ(checkProgramTrust(program, otherUser).verdict, ProgramTrust::Trusted);
    // ...and those of a third user do not.
    own(program, otherUser + 1);
    ProgramTrust trust = checkProgramTrust(program, otherUser);
    EXPECT_EQ(trust.verdict, ProgramTrust::Controlled);
    EXPECT_EQ(trust.reason, "is owned by another user (uid 4243)");
}

TEST_F(ProgramTrustTest, APathThatCannotBeFollowedIsUnreachable) {
    ProgramTrust missing = judge(bin + "/absent");
    EXPECT_EQ(missing.verdict, ProgramTrust::Unreachable);
    EXPECT_EQ(missing.error, ENOENT);

    ProgramTrust throughAFile = judge(program + "/pgp");
    EXPECT_EQ(throughAFile.verdict, ProgramTrust::Unreachable);
    EXPECT_EQ(throughAFile.error, ENOTDIR);

    symlink("loop", dir.file("loop").c_str());
    ProgramTrust loop = judge(dir.file("loop"));
    EXPECT_EQ(loop.verdict, ProgramTrust::Unreachable);
    EXPECT_EQ(loop.error, ELOOP);
}

} // namespace
