// Velum as a user gets it from `cmake --install build --prefix P`: the files
// under P, and P/bin/velum-home preparing a Velum home in which P/bin/velum
// runs PGP through P/libexec/velum/pgp (a conventional encryption and its
// decryption, the real engine over GnuPG), leaving the user's files alone.
#include "../harness/files.h"
#include "../harness/tmux_session.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line; its standard output and error, and its status.
struct Outcome {
    int status;
    std::string output;
};
Outcome runShell(const std::string& commandLine) {
    Outcome r{-1, ""};
    FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool isExecutableFile(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}

// The program a running process executes. The engine makes itself
// undumpable while it holds a pass phrase, which hides its exe link from
// other users than root; then the name it was started by, resolved, tells.
fs::path executableOf(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    fs::path exe = fs::read_symlink(proc + "/exe", ec);
    if (!ec)
        return exe;
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    fs::path started = fs::canonical(fs::path(proc + "/cwd") / argv0, ec);
    return ec ? fs::path() : started;
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velum-install-XXXXXX";
        root = mkdtemp(tmpl);
        prefix = root / "prefix";
        user = root / "user";
        pgpHome = root / "pgp-home";
        fs::create_directories(user);
        Outcome install = runShell(quoted(CMAKE_PROGRAM) + " --install " + quoted(BUILD_DIR) +
                                   " --prefix " + quoted(prefix.string()));
        ASSERT_EQ(install.status, 0) << install.output;
        prefix = fs::canonical(prefix);
    }
    void TearDown() override {
        // The engine's agent belongs to this test's PGP home.
        (void)runShell("gpgconf --homedir " + quoted((pgpHome / "gnupg").string()) +
                       " --kill gpg-agent");
        fs::remove_all(root);
    }
    fs::path installedEngine() const { return prefix / "libexec/velum/pgp"; }

    // velum-home [dir] in a terminal, with HOME and the PGP home of the test.
    std::unique_ptr<TmuxSession> startVelumHome(const std::string& dir = "") const {
        std::vector<std::string> command = {(prefix / "bin/velum-home").string()};
        if (!dir.empty())
            command.push_back(dir);
        TmuxSession::Options o;
        o.cwd = root.string();
        o.env["HOME"] = user.string();
        o.env["PGPPATH"] = pgpHome.string();
        return std::make_unique<TmuxSession>(command, o);
    }
    // From the about box straight to the desktop: a home velum-home has
    // prepared has its SCONFIG.CFG, so no missing-settings message follows.
    static void toDesktop(TmuxSession& t) {
        ASSERT_TRUE(t.waitFor("Velum V1.0"));
        t.sendKeys({"Escape"});
        ASSERT_TRUE(t.waitForGone("Velum V1.0"));
        ASSERT_TRUE(t.waitForInputWait());
        EXPECT_EQ(t.capture().find("Not Found"), std::string::npos) << t.capture();
    }
    static void quit(TmuxSession& t) {
        t.sendKeys({"M-x"});
        ASSERT_TRUE(t.waitForExit());
        EXPECT_EQ(t.exitStatus(), 0);
    }
    // velum-home prepares dir, Velum starts there and is left again. A
    // warning velum-home gives waits on the terminal, before Velum covers
    // it, until Enter is pressed.
    void prepare(const fs::path& dir, const std::string& warning = "") const {
        auto t = startVelumHome(dir.string());
        if (!warning.empty()) {
            ASSERT_TRUE(t->waitFor("Press Enter to start Velum."));
            EXPECT_NE(t->capture().find(warning), std::string::npos) << t->dump();
            // velum-home itself waits, not a Velum already drawing.
            ASSERT_TRUE(t->waitForInputWait("velum-home"));
            EXPECT_EQ(t->capture().find("Velum V1.0"), std::string::npos) << t->dump();
            t->sendKeys({"Enter"});
        }
        ASSERT_NO_FATAL_FAILURE(toDesktop(*t));
        ASSERT_NO_FATAL_FAILURE(quit(*t));
    }
    // velum-home dir without a terminal, with the test's HOME and PGP home.
    Outcome runVelumHome(const fs::path& dir) const {
        return runShell("HOME=" + quoted(user.string()) + " PGPPATH=" + quoted(pgpHome.string()) +
                        " " + quoted((prefix / "bin/velum-home").string()) + " " +
                        quoted(dir.string()) + " </dev/null");
    }
    // velum-home refuses dir: it says why, ends with status 1, and neither
    // prepares the home nor starts Velum.
    void expectRefused(const fs::path& dir, const std::vector<std::string>& said) const {
        const bool hadSettings = fs::exists(pgpHome / "config.txt");
        std::set<fs::path> before;
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                before.insert(entry.path());
        Outcome refused = runVelumHome(dir);
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_EQ(refused.output.rfind("velum-home: ", 0), 0u) << refused.output;
        for (const std::string& words : said)
            EXPECT_NE(refused.output.find(words), std::string::npos) << words << "\n"
                                                                     << refused.output;
        EXPECT_NE(refused.output.find("is left as it is"), std::string::npos) << refused.output;
        EXPECT_EQ(refused.output.find("velum:"), std::string::npos) << "Velum started";
        std::set<fs::path> after;
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                after.insert(entry.path());
        EXPECT_EQ(after, before) << dir;
        EXPECT_EQ(fs::exists(pgpHome / "config.txt"), hadSettings);
    }
    // Waits for the runner's prompt after PGP's output, then passes it.
    static void finishRun(TmuxSession& t, const std::string& expected) {
        ASSERT_TRUE(t.waitFor("Press any key to continue.", 60000));
        EXPECT_TRUE(t.waitFor(expected));
        t.sendKeys({"Space"});
        ASSERT_TRUE(t.waitForGone("Press any key to continue."));
    }
    // The engine's questions for a pass phrase, answered; the engine that
    // asks is the installed one.
    void answerPassPhrase(TmuxSession& t, const std::string& prompt) const {
        ASSERT_TRUE(t.waitFor(prompt, 30000));
        EXPECT_EQ(executableOf(t.processPid("pgp")), installedEngine());
        t.sendLine("a secret");
    }
    fs::path root, prefix, user, pgpHome;
};

TEST_F(Installed, TheFilesAreWhereLinuxProgramsGo) {
    EXPECT_TRUE(isExecutableFile(prefix / "bin/velum"));
    EXPECT_TRUE(isExecutableFile(prefix / "bin/velum-home"));
    EXPECT_TRUE(isExecutableFile(installedEngine()));
    // velum-pgp: the engine for the command line, a relative link, so the
    // tree may move; no "pgp" of anyone else's is taken.
    ASSERT_TRUE(fs::is_symlink(prefix / "bin/velum-pgp"));
    EXPECT_EQ(fs::read_symlink(prefix / "bin/velum-pgp"), "../libexec/velum/pgp");
    EXPECT_EQ(fs::canonical(prefix / "bin/velum-pgp"), installedEngine());
    EXPECT_FALSE(fs::exists(prefix / "bin/pgp"));

    fs::path man = prefix / "share/man/man1";
    EXPECT_EQ(readFile(man / "velum.1"), readFile(fs::path(SOURCE_DIR) / "docs/velum.1"));
    EXPECT_EQ(readFile(man / "velum-pgp.1"), readFile(fs::path(SOURCE_DIR) / "docs/velum-pgp.1"));
    ASSERT_TRUE(fs::is_symlink(man / "velum-home.1"));
    EXPECT_EQ(fs::read_symlink(man / "velum-home.1"), "velum.1");
    // The guide in share/velum, which velum-home copies, and in
    // share/doc/velum, where documentation is looked for.
    const std::string guide = readFile(fs::path(SOURCE_DIR) / "docs/VELUM.DOC");
    EXPECT_EQ(readFile(prefix / "share/velum/VELUM.DOC"), guide);
    EXPECT_EQ(readFile(prefix / "share/doc/velum/VELUM.DOC"), guide);
    EXPECT_EQ(readFile(prefix / "share/doc/velum/LICENSE"),
              readFile(fs::path(SOURCE_DIR) / "LICENSE"));

    Outcome velum = runShell(quoted((prefix / "bin/velum").string()) + " --version");
    EXPECT_EQ(velum.status, 0);
    const std::string licence = "Copyright (c) 2026-2027 Velum developers.\n"
                                "Free software under the MIT licence; there is NO WARRANTY.\n";
    EXPECT_EQ(velum.output, "Velum V1.0\n" + licence);
    Outcome engine = runShell(quoted((prefix / "bin/velum-pgp").string()) + " --version");
    EXPECT_EQ(engine.status, 0);
    EXPECT_EQ(engine.output.rfind("Velum's PGP engine 1.0", 0), 0u) << engine.output;
    EXPECT_NE(engine.output.find("\n" + licence), std::string::npos) << engine.output;
}

TEST_F(Installed, VelumHomeHelpSaysWhatItDoes) {
    Outcome help = runShell(quoted((prefix / "bin/velum-home").string()) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: velum-home [DIRECTORY]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("(default ~/velum)"), std::string::npos);
    EXPECT_NE(help.output.find("reachable in it as \"pgp\""), std::string::npos);
    EXPECT_NE(help.output.find("VELUM.DOC"), std::string::npos);
    EXPECT_NE(help.output.find("Nothing of yours is overwritten"), std::string::npos);
    EXPECT_NE(help.output.find("starts Velum there"), std::string::npos);
    // What is refused, and why.
    for (const char* refusal :
         {"Refused, leaving the home as it is (exit status 1)", "hands\nyour pass phrase",
          "owned by another user than you or root", "writable by its group or others",
          "a sticky directory such as /tmp", "not Velum's engine (a link to /bin/sh, say)",
          "a config.txt there that another user owns or others may write"})
        EXPECT_NE(help.output.find(refusal), std::string::npos) << refusal;

    Outcome wrong = runShell(quoted((prefix / "bin/velum-home").string()) + " --frobnicate");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.output.find("velum-home --help"), std::string::npos) << wrong.output;
    EXPECT_FALSE(fs::exists(user / "velum"));
}

TEST_F(Installed, VelumHomeMakesTheDefaultHomeWhereTheInstalledVelumRunsTheInstalledEngine) {
    fs::path home = user / "velum";
    ASSERT_FALSE(fs::exists(home));
    auto t = startVelumHome();
    ASSERT_TRUE(t->waitFor("Velum V1.0"));

    // ~/velum made, the engine linked there as "pgp", the guide copied.
    ASSERT_TRUE(fs::is_directory(home));
    ASSERT_TRUE(fs::is_symlink(home / "pgp"));
    EXPECT_EQ(fs::read_symlink(home / "pgp"), installedEngine());
    EXPECT_EQ(readFile(home / "VELUM.DOC"), readFile(prefix / "share/velum/VELUM.DOC"));
    // The first settings, as Shell Parameters would save them: the engine's
    // link as the path for PGP, the home as working and save directory, no
    // default user id.
    const std::string h = home.string();
    EXPECT_EQ(readFile(home / "SCONFIG.CFG"), h + "/pgp\r\n" + h + "\r\n" + h + "\r\n\r\n");
    int velum = t->processPid("velum");
    ASSERT_GT(velum, 0);
    EXPECT_EQ(executableOf(velum), prefix / "bin/velum");
    EXPECT_EQ(fs::canonical("/proc/" + std::to_string(velum) + "/cwd"), home);

    ASSERT_NO_FATAL_FAILURE(toDesktop(*t));
    writeFile(home / "note.txt", "A letter for nobody.\n");

    // F7, conventional encryption: "Path for PGP.EXE" of the first settings
    // finds the installed engine.
    t->sendKeys({"F7"});
    ASSERT_TRUE(t->waitFor("Encrypt A File"));
    t->sendText("note.txt");
    t->sendKeys({"M-u"});
    t->sendKeys({"Enter"});
    ASSERT_TRUE(t->waitFor("Velum's PGP engine 1.0"));
    ASSERT_NO_FATAL_FAILURE(answerPassPhrase(*t, "Enter pass phrase:"));
    ASSERT_NO_FATAL_FAILURE(answerPassPhrase(*t, "Enter same pass phrase again:"));
    ASSERT_NO_FATAL_FAILURE(finishRun(*t, "Ciphertext file: note.txt.pgp"));
    ASSERT_TRUE(fs::exists(home / "note.txt.pgp"));
    EXPECT_EQ(readFile(home / "note.txt.pgp").find("A letter"), std::string::npos);

    // F6: decrypted into out.txt.
    t->sendKeys({"F6"});
    ASSERT_TRUE(t->waitFor("Decrypt A File"));
    t->sendText("note.txt.pgp");
    t->sendKeys({"Tab"});
    t->sendText("out.txt");
    t->sendKeys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(answerPassPhrase(*t, "Enter pass phrase:"));
    ASSERT_NO_FATAL_FAILURE(finishRun(*t, "Plaintext filename: out.txt"));
    EXPECT_EQ(readFile(home / "out.txt"), "A letter for nobody.\n");

    ASSERT_TRUE(t->waitForInputWait());
    EXPECT_EQ(t->capture().find("PGP Terminated Abnormally"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(quit(*t));
    EXPECT_FALSE(fs::exists(user / ".gnupg"));
}

TEST_F(Installed, VelumHomeLeavesTheUsersFilesAlone) {
    fs::path home = root / "my home";
    fs::create_directories(home);
    const std::string ownPgp = "#!/bin/sh\necho my own PGP\n";
    const std::string ownGuide = "My own notes, not Velum's guide.\n";
    const std::string ownSettings = "/usr/local/bin/pgp263\r\n.\r\n.\r\nme\r\n";
    writeFile(home / "pgp", ownPgp);
    fs::permissions(home / "pgp", fs::perms::owner_all);
    writeFile(home / "VELUM.DOC", ownGuide);
    writeFile(home / "SCONFIG.CFG", ownSettings);
    writeFile(home / "letter.txt", "Dear Bob,\n");

    ASSERT_NO_FATAL_FAILURE(prepare(home));

    EXPECT_FALSE(fs::is_symlink(home / "pgp"));
    EXPECT_EQ(readFile(home / "pgp"), ownPgp);
    EXPECT_EQ(readFile(home / "VELUM.DOC"), ownGuide);
    EXPECT_EQ(readFile(home / "SCONFIG.CFG"), ownSettings);
    EXPECT_EQ(readFile(home / "letter.txt"), "Dear Bob,\n");
    // Only the link to the engine's settings file was added.
    EXPECT_EQ(fs::read_symlink(home / "config.txt"), pgpHome / "config.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 5);

    // A config.txt of the user's stays as it is.
    fs::path own = root / "own settings";
    fs::create_directories(own);
    writeFile(own / "config.txt", "ARMOR = on\n");
    ASSERT_NO_FATAL_FAILURE(prepare(own, "it stays, and the engine reads"));
    EXPECT_FALSE(fs::is_symlink(own / "config.txt"));
    EXPECT_EQ(readFile(own / "config.txt"), "ARMOR = on\n");
}

// Options, PGP Configuration edits config.txt in the Velum home; the
// engine reads that very file, through the link velum-home made.
TEST_F(Installed, PgpConfigurationEditsTheSettingsTheEngineReads) {
    fs::path home = root / "velum";
    auto t = startVelumHome(home.string());
    ASSERT_NO_FATAL_FAILURE(toDesktop(*t));
    ASSERT_TRUE(fs::is_symlink(home / "config.txt"));
    EXPECT_EQ(fs::read_symlink(home / "config.txt"), pgpHome / "config.txt");
    writeFile(home / "note.txt", "Armoured, as config.txt says.\n");

    t->sendKeys({"M-o"});
    ASSERT_TRUE(t->waitFor("PGP Configuration"));
    t->sendKeys({"p"});
    ASSERT_TRUE(t->waitFor("ENCRYPTTOSELF = on"));
    t->sendKeys({"C-End"});
    t->sendText("ARMOR = on");
    t->sendKeys({"Enter", "F2"});
    ASSERT_TRUE(t->waitForInputWait());
    EXPECT_NE(readFile(pgpHome / "config.txt").find("\nARMOR = on"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(home / "config.txt"));
    t->sendKeys({"M-F3"});

    // F7, conventional encryption: armoured because of the setting.
    t->sendKeys({"F7"});
    ASSERT_TRUE(t->waitFor("Encrypt A File"));
    t->sendText("note.txt");
    t->sendKeys({"M-u"});
    t->sendKeys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(answerPassPhrase(*t, "Enter pass phrase:"));
    ASSERT_NO_FATAL_FAILURE(answerPassPhrase(*t, "Enter same pass phrase again:"));
    ASSERT_NO_FATAL_FAILURE(finishRun(*t, "Transport armor file: note.txt.asc"));
    EXPECT_EQ(readFile(home / "note.txt.asc").rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(quit(*t));
}

// A home whose path a setting cannot hold (127 characters) gets no
// SCONFIG.CFG, rather than one naming another directory; Velum starts there
// with its own defaults, as in any directory without one.
TEST_F(Installed, AHomeTooDeepForTheSettingsStartsWithVelumsDefaults) {
    fs::path deep = root;
    while (deep.string().size() <= 127)
        deep /= "a-directory-deep-down";
    // Without a terminal velum ends at once; velum-home has said why there
    // are no settings.
    Outcome prepared = runShell(
        "HOME=" + quoted(user.string()) + " PGPPATH=" + quoted(pgpHome.string()) + " " +
        quoted((prefix / "bin/velum-home").string()) + " " + quoted(deep.string()) + " </dev/null");
    EXPECT_NE(prepared.output.find("velum-home: no SCONFIG.CFG written"), std::string::npos)
        << prepared.output;
    EXPECT_NE(prepared.output.find("longer than the 127 characters a setting holds"),
              std::string::npos)
        << prepared.output;
    EXPECT_TRUE(fs::is_symlink(deep / "pgp"));
    EXPECT_FALSE(fs::exists(deep / "SCONFIG.CFG"));

    // On a terminal the warning waits for Enter before Velum starts.
    auto t = startVelumHome(deep.string());
    ASSERT_TRUE(t->waitFor("Press Enter to start Velum."));
    EXPECT_NE(t->capture().find("velum-home: no SCONFIG.CFG written"), std::string::npos);
    t->sendKeys({"Enter"});
    ASSERT_TRUE(t->waitFor("Velum V1.0"));
    t->sendKeys({"Escape"});
    ASSERT_TRUE(t->waitFor("Configuartion File Not Found."));
    t->sendKeys({"Enter"});
    ASSERT_TRUE(t->waitForGone("Not Found"));
    ASSERT_NO_FATAL_FAILURE(quit(*t));
    EXPECT_FALSE(fs::exists(deep / "SCONFIG.CFG"));
}

// Minimal systems install no share/doc (dpkg's path-exclude); the guide
// velum-home copies, and F1 opens, does not live there.
TEST_F(Installed, TheGuideIsFoundWithoutShareDoc) {
    fs::remove_all(prefix / "share/doc");
    fs::path home = root / "minimal";
    auto t = startVelumHome(home.string());
    ASSERT_NO_FATAL_FAILURE(toDesktop(*t));
    EXPECT_EQ(readFile(home / "VELUM.DOC"), readFile(fs::path(SOURCE_DIR) / "docs/VELUM.DOC"));
    t->sendKeys({"F1"});
    ASSERT_TRUE(t->waitFor("USER'S GUIDE"));
    ASSERT_NO_FATAL_FAILURE(quit(*t));
}

TEST_F(Installed, VelumHomeKeepsALinkToAnotherProgramAndRepointsOnlyVelumsOwn) {
    // A link to a program of the user's: theirs, it stays; Velum runs the
    // program SCONFIG.CFG names.
    fs::path other = root / "other";
    fs::create_directories(other);
    fs::create_symlink("/bin/true", other / "pgp");
    writeFile(other / "SCONFIG.CFG", "/usr/local/bin/pgp263\r\n.\r\n.\r\nme\r\n");
    // A link to the engine of another Velum (the build tree's here), and a
    // dead link (a Velum since removed): pointed at this installation's.
    fs::path moved = root / "moved";
    fs::create_directories(moved);
    fs::create_symlink(ENGINE_BINARY, moved / "pgp");
    fs::path dead = root / "dead";
    fs::create_directories(dead);
    fs::create_symlink(root / "gone/libexec/velum/pgp", dead / "pgp");

    for (const fs::path& home : {other, moved, dead})
        ASSERT_NO_FATAL_FAILURE(prepare(home)) << home;

    EXPECT_EQ(fs::read_symlink(other / "pgp"), "/bin/true");
    EXPECT_EQ(fs::read_symlink(moved / "pgp"), installedEngine());
    EXPECT_EQ(fs::read_symlink(dead / "pgp"), installedEngine());
    EXPECT_TRUE(fs::exists(other / "VELUM.DOC"));
}

// Another user, played by a uid no account has (the tests run as root).
const uid_t otherUser = 4242;

void giveTo(const fs::path& p, uid_t owner) {
    EXPECT_EQ(lchown(p.c_str(), owner, static_cast<gid_t>(-1)), 0) << p;
}

// Velum hands the pass phrase to the "pgp" of the home: velum-home prepares
// no home in which another user could put his program in its place, nor
// one whose pgp is not Velum's engine while no SCONFIG.CFG names another.
TEST_F(Installed, VelumHomeRefusesAHomeAnotherUserControls) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> arrange; // the home named
        std::vector<std::string> said;                    // (given the case's folder)
    };
    const std::vector<Case> cases = {
        {"a folder of another user's",
         [](const fs::path& d) {
             fs::create_directories(d / "velum");
             giveTo(d, otherUser);
             return d / "velum";
         },
         {" is owned by another user (uid 4242)", "could choose what Velum runs as PGP"}},
        {"a home others may write",
         [](const fs::path& d) {
             fs::create_directories(d);
             fs::permissions(d, fs::perms::all);
             return d;
         },
         {" is writable by others"}},
        {"a home its group may write, reached through a link",
         [](const fs::path& d) {
             fs::create_directories(d / "real");
             fs::permissions(d / "real", fs::perms::group_write, fs::perm_options::add);
             fs::create_symlink("real", d / "velum");
             return d / "velum";
         },
         {"/real is writable by its group"}},
        {"a link of another user's to a home of the user's",
         [](const fs::path& d) {
             fs::create_directories(d / "real");
             fs::create_symlink("real", d / "velum");
             giveTo(d / "velum", otherUser);
             return d / "velum";
         },
         {"/velum is owned by another user (uid 4242)"}},
        {"a pgp that is a link to /bin/sh",
         [](const fs::path& d) {
             fs::create_directories(d);
             fs::create_symlink("/bin/sh", d / "pgp");
             return d;
         },
         {"/pgp is not Velum's PGP engine but a link to /bin/sh",
          "Velum would run it as PGP, with your pass phrase"}},
        {"a pgp that is a link to /bin/sh, named by SCONFIG.CFG",
         [](const fs::path& d) {
             fs::create_directories(d);
             fs::create_symlink("/bin/sh", d / "pgp");
             writeFile(d / "SCONFIG.CFG", (d / "pgp").string() + "\r\n.\r\n.\r\nme\r\n");
             return d;
         },
         {"/pgp is not Velum's PGP engine but a link to /bin/sh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = root / "case";
        fs::path home = c.arrange(dir);
        std::vector<std::string> said = c.said;
        said.push_back(fs::path(dir).string());
        ASSERT_NO_FATAL_FAILURE(expectRefused(home, said));
        fs::remove_all(dir);
    }
}

// A config.txt in the home that another user owns: the engine reads no
// such file, so velum-home says so and leaves the home unprepared rather
// than let PGP Configuration edit it in vain.
TEST_F(Installed, VelumHomeRefusesAConfigTxtOfAnotherUser) {
    fs::path home = root / "velum";
    fs::create_directories(home);
    writeFile(home / "config.txt", "PUBRING = /tmp/theirs.pgp\n");
    fs::permissions(home / "config.txt", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::group_write |
                                             fs::perms::others_read | fs::perms::others_write);
    giveTo(home / "config.txt", otherUser);
    ASSERT_NO_FATAL_FAILURE(expectRefused(
        home, {(home / "config.txt").string() + " is owned by another user (uid 4242)",
               "the engine does not read", "PGP Configuration would edit it in vain"}));
    EXPECT_EQ(readFile(home / "config.txt"), "PUBRING = /tmp/theirs.pgp\n");

    // The user's own, but open to every user: the same.
    giveTo(home / "config.txt", geteuid());
    ASSERT_NO_FATAL_FAILURE(
        expectRefused(home, {(home / "config.txt").string() + " is writable by others"}));

    // Once it is gone the home is prepared as a fresh one: config.txt is
    // the link to the file the engine reads.
    fs::remove(home / "config.txt");
    ASSERT_NO_FATAL_FAILURE(prepare(home));
    EXPECT_EQ(fs::read_symlink(home / "config.txt"), pgpHome / "config.txt");
}

// A home in a sticky folder open to all (as /tmp) is the user's own: only
// he may rename or remove it there.
// A user whose umask is 002 (a group of one's own, as Debian's user groups
// go) installs Velum and lets velum-home make the home: nothing either
// made is refused, and the first run of the engine from Velum goes ahead.
TEST_F(Installed, AUserWithUmask002InstallsAndStartsWithoutARefusal) {
    const fs::path ownPrefix = root / "own-prefix";
    Outcome install = runShell("umask 002 && " + quoted(CMAKE_PROGRAM) + " --install " +
                               quoted(BUILD_DIR) + " --prefix " + quoted(ownPrefix.string()));
    ASSERT_EQ(install.status, 0) << install.output;
    for (const char* dir : {"", "bin", "libexec", "libexec/velum", "share", "share/velum"})
        EXPECT_EQ(fs::status(ownPrefix / dir).permissions() & fs::perms::group_write,
                  fs::perms::none)
            << (ownPrefix / dir);

    const fs::path home = user / "letters" / "velum";
    TmuxSession::Options o;
    o.cwd = root.string();
    o.env["HOME"] = user.string();
    o.env["PGPPATH"] = pgpHome.string();
    TmuxSession t({"/bin/sh", "-c",
                   "umask 002 && exec " + quoted((ownPrefix / "bin/velum-home").string()) + " " +
                       quoted(home.string())},
                  o);
    ASSERT_NO_FATAL_FAILURE(toDesktop(t));
    for (const fs::path& made : {user / "letters", home})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::group_write, fs::perms::none) << made;

    // Keys, Generate: the engine is run, not refused.
    t.sendKeys({"M-g"});
    ASSERT_TRUE(t.waitFor("Velum's PGP engine 1.0", 30000)) << t.dump();
    EXPECT_EQ(t.capture().find("PGP was not run"), std::string::npos) << t.dump();
}

// A home only the user's own rights make unsafe: velum-home says how to
// make it safe.
TEST_F(Installed, VelumHomeSaysHowToCloseAHomeItsGroupCanWrite) {
    const fs::path home = user / "velum";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::group_write, fs::perm_options::add);
    ASSERT_NO_FATAL_FAILURE(expectRefused(
        home, {home.string() + " is writable by its group", "chmod go-w " + home.string()}));
    ASSERT_EQ(runShell("chmod go-w " + quoted(home.string())).status, 0);
    ASSERT_NO_FATAL_FAILURE(prepare(home));
}

TEST_F(Installed, VelumHomeTakesAHomeOfTheUsersInAStickyFolder) {
    fs::path shared = root / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_NO_FATAL_FAILURE(prepare(shared / "velum"));
    EXPECT_EQ(fs::read_symlink(shared / "velum/pgp"), installedEngine());

    // A home of another user's there is not.
    fs::create_directories(shared / "theirs");
    giveTo(shared / "theirs", otherUser);
    ASSERT_NO_FATAL_FAILURE(expectRefused(
        shared / "theirs", {(shared / "theirs").string() +
                            " is not yours and stands in a directory others can write"}));
}

} // namespace
