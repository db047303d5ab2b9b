// Bad input and faults: PGP 2.x's exit codes and messages.
#include "harness.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

TEST_F(EngineTest, MissingInputAndUnknownRecipients) {
    Result missing = pgp({"-e", "nothere.txt", "alice"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find("File 'nothere.txt' does not exist."), std::string::npos);
    EXPECT_EQ(pgp({"nothere"}).code, 2);
    writeAll(path("f.txt"), "f\n");
    // An unknown recipient is skipped; with none left, exit 21.
    Result partly = pgp({"-e", "f.txt", "nobody", "alice"});
    EXPECT_EQ(partly.code, 0) << partly.all();
    EXPECT_NE(partly.out.find("Cannot find the public key matching userid 'nobody'"),
              std::string::npos);
    EXPECT_EQ(pgp({"-e", "f.txt", "nobody", "+force"}).code, 21);
}

TEST_F(EngineTest, NoSecretKeyOrWrongPassPhrase) {
    writeAll(path("f.txt"), "f\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "bob"}, "y\n").code, 0);
    Result noKey = pgp({"f.txt.pgp", "-o", "out"}, withPass(kAlicePass));
    EXPECT_EQ(noKey.code, 31) << noKey.all();
    EXPECT_NE(noKey.out.find("You do not have the secret key"), std::string::npos);
    ASSERT_EQ(pgp({"-e", "f.txt", "alice", "+force"}).code, 0);
    // A wrong PGPPASS fails every time: nothing is cached.
    // Unsigned: in batch mode it is read, and exits 1.
    ASSERT_EQ(pgp({"f.txt.pgp", "-o", "ok1", "+batchmode"}, withPass(kAlicePass)).code, 1);
    EXPECT_EQ(pgp({"f.txt.pgp", "-o", "bad1", "+batchmode"}, withPass("wrong")).code, 31);
    EXPECT_EQ(pgp({"-s", "f.txt", "+batchmode", "+force"}, withPass("wrong")).code, 20);
    EXPECT_FALSE(fileExists(path("bad1")));
    // Interactively, a wrong PGPPASS falls back to asking.
    Options o = withPass("wrong");
    o.input = std::string(kAlicePass) + "\n";
    EXPECT_EQ(pgp({"f.txt.pgp", "-o", "ok2"}, o).code, 0);
}

TEST_F(EngineTest, ExistingOutputFile) {
    writeAll(path("f.txt"), "f\n");
    writeAll(path("f.txt.pgp"), "old");
    EXPECT_EQ(pgp({"-e", "f.txt", "alice", "+batchmode"}).code, 127);
    EXPECT_EQ(readAll(path("f.txt.pgp")), "old");
    Result asked = pgp({"-e", "f.txt", "alice"}, "n\nother.pgp\n");
    EXPECT_EQ(asked.code, 0) << asked.all();
    EXPECT_NE(asked.out.find("Output file 'f.txt.pgp' already exists.  Overwrite (y/N)?"),
              std::string::npos);
    EXPECT_NE(asked.out.find("Enter new file name:"), std::string::npos);
    EXPECT_TRUE(fileExists(path("other.pgp")));
    EXPECT_EQ(pgp({"-e", "f.txt", "alice", "+batchmode", "+force"}).code, 0);
    EXPECT_NE(readAll(path("f.txt.pgp")), "old");
}

TEST_F(EngineTest, DamagedOrForeignInput) {
    writeAll(path("plain.txt"), "just some text\n");
    Result foreign = pgp({"plain.txt"});
    EXPECT_EQ(foreign.code, 3);
    writeAll(path("f.txt"), std::string(2000, 'x'));
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    std::string cipher = readAll(path("f.txt.pgp"));
    cipher[cipher.size() - 20] ^= 0x40;
    writeAll(path("broken.pgp"), cipher);
    Result damaged = pgp({"broken.pgp"}, withPass(kAlicePass));
    EXPECT_EQ(damaged.code, 3) << damaged.all();
    writeAll(path("cut.pgp"), cipher.substr(0, cipher.size() / 2));
    EXPECT_NE(pgp({"cut.pgp"}, withPass(kAlicePass)).code, 0);
}

TEST_F(EngineTest, ArgumentsAndBatchRefusals) {
    Result unknown = pgp({"-q", "f"});
    EXPECT_EQ(unknown.code, 5);
    EXPECT_NE(unknown.out.find("Unknown option"), std::string::npos);
    EXPECT_EQ(pgp({"-e", "f", "+b"}).code, 5); // ambiguous +option
    for (std::vector<std::string> line :
         std::vector<std::vector<std::string>>{{"-kg", "+batchmode"},
                                               {"-ke", "alice", "+batchmode"},
                                               {"-kd", "alice", "+batchmode"},
                                               {"-krs", "alice", "+batchmode"}})
        EXPECT_EQ(pgp(line).code, 5) << line[0];
}

TEST_F(EngineTest, GpgMissingFromPath) {
    writeAll(path("f.txt"), "f\n");
    Options o;
    o.env["PATH"] = root; // holds no gpg
    Result r = pgp({"-e", "f.txt", "alice"}, o);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("gpg was not found"), std::string::npos);
}

TEST_F(EngineTest, HelpAndVersion) {
    Result help = pgp({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Bringing in keys you already have in GnuPG"), std::string::npos);
    Result version = pgp({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find("Velum's PGP engine"), std::string::npos);
    EXPECT_NE(version.out.find("gpg (GnuPG) 2."), std::string::npos);
    EXPECT_NE(version.out.find("\nFree software under the MIT licence; there is NO WARRANTY.\n"),
              std::string::npos)
        << version.out;
}

TEST_F(EngineTest, HomeIsPrivateAndHoldsAClassicRing) {
    useHome(root + "/new-home");
    homesUsed.push_back(home);
    ASSERT_EQ(pgp({"-ka", bobKeyFile}, "n\n").code, 0);
    struct stat st;
    ASSERT_EQ(stat((home + "/gnupg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An OpenPGP packet ring (old or new packet header of a public key), not a keybox.
    std::string ring = readAll(home + "/pubring.pgp");
    ASSERT_FALSE(ring.empty());
    unsigned char first = static_cast<unsigned char>(ring[0]);
    EXPECT_TRUE((first & 0xFC) == 0x98 || first == 0xC6) << int(first);
    EXPECT_NE(readAll(home + "/gnupg/gpg-agent.conf").find("max-cache-ttl 0"), std::string::npos);
}

// "-o" naming a device or pipe writes into it; it is never replaced.
TEST_F(EngineTest, OutputIntoAPipe) {
    writeAll(path("f.txt"), "through the pipe\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received = path("received");
    pid_t reader = fork();
    if (reader == 0) {
        int in = open(fifo.c_str(), O_RDONLY);
        int out = open(received.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char buf[4096];
        ssize_t n;
        while ((n = read(in, buf, sizeof buf)) > 0)
            (void)!write(out, buf, static_cast<size_t>(n));
        _exit(0);
    }
    Options o;
    o.env["PGPPASS"] = kAlicePass;
    // The reader comes, but on a busy machine maybe later than the default
    // five seconds: the run waits for it to open the pipe.
    o.env["PGP_PIPE_WAIT"] = "600";
    Result r = pgp({"f.txt.pgp", "-o", "pipe"}, o);
    int status;
    waitpid(reader, &status, 0);
    EXPECT_EQ(r.code, 0) << r.all();
    EXPECT_EQ(r.out.find("already exists"), std::string::npos);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(readAll(received), "through the pipe\n");
}

// Mail programs and daemons may start pgp with SIGCHLD ignored; without a
// reset, every child is reaped unseen: gpg's failures would look like
// successes and the pager's end would never be noticed.
TEST_F(EngineTest, AParentIgnoringSigchldChangesNothing) {
    writeAll(path("f.txt"), "shown\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGCHLD ignored" : "SIGCHLD as usual");
        Options wrong = withPass("wrong");
        wrong.sigchldIgnored = ignored;
        EXPECT_EQ(pgp({"f.txt.pgp", "-o", "bad", "+batchmode"}, wrong).code, 31);
        EXPECT_FALSE(fileExists(path("bad")));
        Options shown = withPass(kAlicePass);
        shown.input = "n\n";
        shown.sigchldIgnored = ignored;
        Result m = pgp({"-m", "f.txt.pgp"}, shown); // PAGER=cat
        EXPECT_EQ(m.code, 0) << m.all();
        EXPECT_NE(m.out.find("shown\n"), std::string::npos);
        EXPECT_NE(m.out.find("Save this file permanently (y/N)?"), std::string::npos);
    }
}

// Each failure is told by its own reason, never by one that only sounds
// likely: a message cut off is not a missing key, a gpg that could not be
// started is not a missing one.
TEST_F(EngineTest, FailuresGiveTheirTrueReason) {
    writeAll(path("f.txt"), randomBytes(20000, 7));
    ASSERT_EQ(pgp({"-ea", "f.txt", "alice"}).code, 0);
    const std::string armour = readAll(path("f.txt.asc"));
    writeAll(path("cut.asc"), armour.substr(0, 1000));
    ASSERT_EQ(pgp({"-ea", "f.txt", "alice", "+armorlines=100", "-o", "parts.asc"}).code, 0);
    std::string first = readAll(path("parts.as1"));
    const auto header = first.find("PART 01/");
    ASSERT_NE(header, std::string::npos) << first;
    first.replace(header, 10, "PART 01/00");
    writeAll(path("zero.as1"), first);
    // A gpg that is killed while it decrypts.
    const std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0700);
    writeAll(bin + "/gpg", "#!/bin/sh\n"
                           "case \"$*\" in *--decrypt*) kill -9 $$ ;; esac\n"
                           "PATH=${PATH#*:} exec gpg \"$@\"\n");
    chmod((bin + "/gpg").c_str(), 0700);
    Options killing = withPass(kAlicePass);
    killing.env["PATH"] = bin + ":" + getenv("PATH");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        Options options;
        int code;
        std::string says;
        std::string notSays;
    };
    const std::vector<Case> cases = {
        {"armour cut off",
         {"cut.asc", "-o", "out"},
         withPass(kAlicePass),
         1,
         "the file is cut off",
         "secret key"},
        {"gpg killed",
         {"f.txt.asc", "-o", "out"},
         killing,
         3,
         "gpg was stopped before it finished",
         "secret key"},
        {"part header PART 01/00",
         {"zero.as1", "-o", "out"},
         withPass(kAlicePass),
         1,
         "its part\nheader is not valid",
         "Unknown system error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = pgp(c.args, c.options);
        EXPECT_EQ(r.code, c.code) << r.all();
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.all();
        EXPECT_EQ(r.all().find(c.notSays), std::string::npos) << r.all();
        EXPECT_FALSE(fileExists(path("out")));
    }

    // A comment too long for a command line: exec fails, gpg is there.
    writeAll(home + "/config.txt", "COMMENT = \"" + std::string(200000, 'c') + "\"\n");
    Result huge = pgp({"-ea", "f.txt", "alice", "+force"});
    EXPECT_NE(huge.code, 0);
    EXPECT_NE(huge.out.find("Error: cannot run gpg: Argument list too long."), std::string::npos)
        << huge.out;
    EXPECT_EQ(huge.out.find("must be installed"), std::string::npos) << huge.out;
    // Control bytes of config.txt are shown, not sent to the terminal.
    writeAll(home + "/config.txt", std::string("COMM\0ENT = x\x1b[2J\n", 17));
    Result nul = pgp({"-kv"});
    EXPECT_EQ(nul.code, 5) << nul.all();
    EXPECT_NE(nul.out.find("unknown keyword 'COMM^@ENT'"), std::string::npos) << nul.out;
    EXPECT_EQ(nul.all().find('\0'), std::string::npos);
    writeAll(home + "/config.txt", std::string("ARMOR = o\x1bn\n"));
    Result esc = pgp({"-kv"});
    EXPECT_EQ(esc.code, 5) << esc.all();
    EXPECT_NE(esc.out.find("o^[n"), std::string::npos) << esc.out;
    EXPECT_EQ(esc.all().find('\x1b'), std::string::npos);
}
