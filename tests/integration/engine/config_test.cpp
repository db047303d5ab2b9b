// config.txt: which one is read, and every setting honoured or named.
#include "harness.h"

#include <sys/stat.h>

using namespace enginetest;

TEST_F(EngineTest, ConfigArmourLinesCommentAndTheSettingsNotHonoured) {
    writeAll(home + "/config.txt", "ARMORLINES = 20\n"
                                   "COMMENT = \"Ask me for my key\"\n"
                                   "SHOWPASS = on\n"
                                   "LANGUAGE = de\n"
                                   "showpass = off\n"
                                   "BATCHMODE = on\n");
    std::string data = randomBytes(6000, 3); // about 130 lines of armour
    writeAll(path("big.bin"), data);
    Result e = pgp({"-ea", "big.bin", "alice"}, "y\n");
    ASSERT_EQ(e.code, 0) << e.all();
    // Named once each, on standard error; never on standard output.
    EXPECT_EQ(count(e.err, "config.txt: SHOWPASS is not supported and is ignored\n"), 1u) << e.err;
    EXPECT_EQ(e.err.find("LANGUAGE"), std::string::npos) << e.err;
    EXPECT_EQ(count(e.err, "config.txt: BATCHMODE counts on the command line only"), 1u);
    EXPECT_EQ(e.out.find("not supported"), std::string::npos);
    EXPECT_FALSE(fileExists(path("big.bin.asc")));
    EXPECT_NE(e.out.find("Transport armor files: big.bin.as1, big.bin.as2,"), std::string::npos)
        << e.out;
    std::string first = readAll(path("big.bin.as1"));
    EXPECT_EQ(first.rfind("-----BEGIN PGP MESSAGE, PART 01/0", 0), 0u) << first;
    EXPECT_NE(first.find("\nComment: Ask me for my key\n"), std::string::npos) << first;
    EXPECT_LE(count(first, "\n"), 20u + 6u);
    ASSERT_TRUE(fileExists(path("big.bin.as2")));

    // The parts are joined again for reading.
    Result d = pgp({"big.bin.as1", "-o", "back.bin"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("back.bin")), data);
    // A missing part is said, and nothing is written.
    ASSERT_EQ(remove(path("big.bin.as2").c_str()), 0);
    Result broken = pgp({"big.bin.as1", "-o", "none.bin"}, withPass(kAlicePass));
    EXPECT_EQ(broken.code, 1) << broken.all();
    EXPECT_NE(broken.out.find("part 2 of"), std::string::npos) << broken.out;
    EXPECT_FALSE(fileExists(path("none.bin")));

    // Short armour stays one file, with its comment.
    writeAll(path("short.txt"), "short\n");
    ASSERT_EQ(pgp({"-ea", "short.txt", "alice"}, "y\n").code, 0);
    EXPECT_NE(readAll(path("short.txt.asc")).find("Comment: Ask me for my key"), std::string::npos);
}

TEST_F(EngineTest, ConfigEncryptToSelfReachesMyName) {
    writeAll(path("to-bob.txt"), "for Bob, and for me\n");
    ASSERT_EQ(pgp({"-e", "to-bob.txt", "bob"}, "y\n").code, 0);
    Result without = pgp({"to-bob.txt.pgp", "-o", "x.txt", "+batchmode"}, withPass(kAlicePass));
    EXPECT_EQ(without.code, 31) << without.all(); // Alice cannot read what she sent

    writeAll(home + "/config.txt", "ENCRYPTTOSELF = on\nMYNAME = alice\n");
    Result e = pgp({"-e", "to-bob.txt", "bob", "+force"}, "y\n");
    ASSERT_EQ(e.code, 0) << e.all();
    EXPECT_NE(e.out.find("Alice Test"), std::string::npos) << e.out;
    Result mine = pgp({"to-bob.txt.pgp", "-o", "mine.txt"}, withPass(kAlicePass));
    ASSERT_EQ(mine.code, 0) << mine.all();
    EXPECT_EQ(readAll(path("mine.txt")), "for Bob, and for me\n");
    // Bob reads it too.
    std::string cipher = readAll(path("to-bob.txt.pgp"));
    useHome(copyOfHome(bobHome, "bob"));
    Result bob = pgp({"to-bob.txt.pgp", "-o", "bob.txt"}, withPass(kBobPass));
    EXPECT_EQ(bob.code, 0) << bob.all();
}

TEST_F(EngineTest, ConfigCompressVerboseAndKeepBinary) {
    writeAll(path("same.txt"), std::string(100000, 'a'));
    ASSERT_EQ(pgp({"-e", "same.txt", "alice"}).code, 0);
    EXPECT_LT(readAll(path("same.txt.pgp")).size(), 5000u);
    writeAll(home + "/config.txt", "COMPRESS = off\nVERBOSE = 0\n");
    Result plain = pgp({"-e", "same.txt", "alice", "+force"});
    ASSERT_EQ(plain.code, 0) << plain.all();
    EXPECT_GT(readAll(path("same.txt.pgp")).size(), 100000u);
    EXPECT_EQ(plain.err.find("Velum's PGP engine"), std::string::npos) << plain.err;

    writeAll(home + "/config.txt", "VERBOSE = 2\nKEEPBINARY = on\n");
    writeAll(path("k.txt"), "kept\n");
    ASSERT_EQ(pgp({"-ea", "k.txt", "alice"}).code, 0);
    Result d = pgp({"k.txt.asc", "-o", "k.out"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_NE(d.err.find("Settings read from " + home + "/config.txt"), std::string::npos) << d.err;
    EXPECT_NE(d.err.find("gpg: "), std::string::npos) << d.err; // GnuPG's own words, for diagnosis
    EXPECT_NE(d.out.find("Ciphertext file: k.txt.pgp"), std::string::npos) << d.out;
    ASSERT_TRUE(fileExists(path("k.txt.pgp")));
    EXPECT_EQ(pgp({"k.txt.pgp", "-o", "k2.out"}, withPass(kAlicePass)).code, 0);
    EXPECT_EQ(readAll(path("k2.out")), "kept\n");
}

TEST_F(EngineTest, ConfigPubringAndSecringNameTheRings) {
    mkdir((home + "/rings").c_str(), 0700);
    ASSERT_EQ(rename((home + "/pubring.pgp").c_str(), (home + "/rings/public.pgp").c_str()), 0);
    // GnuPG 2 keeps its keys on its own ring in the home, and pubring.pgp
    // is written again from it: a ring moved away loses no key.
    EXPECT_EQ(pgp({"-kv", "alice"}).code, 0);
    EXPECT_NE(readAll(home + "/pubring.pgp").find("Alice Test"), std::string::npos);
    writeAll(home + "/config.txt", "PUBRING = rings/public.pgp\nSECRING = mine.pgp\n");
    Result v = pgp({"-kv", "alice"});
    ASSERT_EQ(v.code, 0) << v.all();
    EXPECT_NE(v.out.find("Alice Test"), std::string::npos);
    EXPECT_NE(pgp({"-kv", "bob", "public.pgp"}).out.find("Bob Other"), std::string::npos);
    // SECRING's name stands for the secret keys.
    Result sec = pgp({"-kv", "alice", "mine.pgp"});
    ASSERT_EQ(sec.code, 0) << sec.all();
    EXPECT_NE(sec.out.find("sec  2048/"), std::string::npos) << sec.out;
    writeAll(path("s.txt"), "signed\n");
    EXPECT_EQ(pgp({"-s", "s.txt", "-u", "alice"}, withPass(kAlicePass)).code, 0);
}

TEST_F(EngineTest, ConfigFromTheCurrentDirectoryWhenTheHomeHasNone) {
    writeAll(path("config.txt"), "ARMOR = on\n");
    writeAll(path("a.txt"), "a\n");
    Result e = pgp({"-e", "a.txt", "alice"});
    ASSERT_EQ(e.code, 0) << e.all();
    EXPECT_TRUE(fileExists(path("a.txt.asc")));
    // Not read when others may write it.
    ASSERT_EQ(chmod(path("config.txt").c_str(), 0666), 0);
    Result open = pgp({"-e", "a.txt", "alice"});
    ASSERT_EQ(open.code, 0) << open.all();
    EXPECT_TRUE(fileExists(path("a.txt.pgp")));
    EXPECT_NE(open.err.find("config.txt is not read: it is not yours, or others may write it"),
              std::string::npos)
        << open.err;
    ASSERT_EQ(remove(path("a.txt.pgp").c_str()), 0);
    ASSERT_EQ(chmod(path("config.txt").c_str(), 0644), 0);
    // The PGP home's own file wins.
    writeAll(home + "/config.txt", "ARMOR = off\n");
    ASSERT_EQ(pgp({"-e", "a.txt", "alice"}).code, 0);
    EXPECT_TRUE(fileExists(path("a.txt.pgp")));
    // An error in it names the file and line, exit 5.
    writeAll(home + "/config.txt", "\nARMOUR = on\n");
    Result bad = pgp({"-e", "a.txt", "alice"});
    EXPECT_EQ(bad.code, 5);
    EXPECT_NE(bad.out.find("Error in config.txt, line 2"), std::string::npos) << bad.out;
}

// Alice certifies Bob and trusts him completely; Bob has certified Carol.
TEST_F(EngineTest, ConfigTrustThresholds) {
    useHome(root + "/carol");
    homesUsed.push_back(home);
    ASSERT_EQ(pgp({"-kg", "2048", "-u", "Carol Third <carol@example.org>"}, "\n\n").code, 0);
    ASSERT_EQ(pgp({"-kxa", "carol", "carol.asc"}).code, 0);
    useHome(copyOfHome(bobHome, "bob"));
    ASSERT_EQ(pgp({"-ka", "carol.asc"}, "n\n").code, 0);
    ASSERT_EQ(pgp({"-ks", "carol", "-u", "bob"}, withPass(kBobPass, "y\n")).code, 0);
    ASSERT_EQ(remove(path("carol.asc").c_str()), 0);
    ASSERT_EQ(pgp({"-kxa", "carol", "carol.asc"}).code, 0);
    useHome(root + "/h");
    ASSERT_EQ(pgp({"-ka", "carol.asc"}, "n\n").code, 0);
    ASSERT_EQ(pgp({"-ks", "bob", "-u", "alice"}, withPass(kAlicePass, "y\n")).code, 0);
    ASSERT_EQ(pgp({"-ke", "bob"}, "4\n").code, 0);

    writeAll(path("c.txt"), "for Carol\n");
    Result valid = pgp({"-e", "c.txt", "carol"}, "n\n");
    ASSERT_EQ(valid.code, 0) << valid.all();
    EXPECT_EQ(valid.out.find("Are you sure"), std::string::npos) << valid.out;
    for (const char* setting : {"COMPLETES_NEEDED = 2\n", "CERT_DEPTH = 1\n"}) {
        writeAll(home + "/config.txt", setting);
        Result asked = pgp({"-e", "c.txt", "carol", "+force"}, "n\n");
        EXPECT_EQ(asked.code, 21) << setting << asked.all();
        EXPECT_NE(asked.out.find("Are you sure you want to use this public key"), std::string::npos)
            << setting;
    }
    // One marginal introducer cannot be had from GnuPG: said, and two asked for.
    writeAll(home + "/config.txt", "MARGINALS_NEEDED = 1\n");
    Result marginal = pgp({"-kv", "carol"});
    EXPECT_NE(marginal.err.find("config.txt: MARGINALS_NEEDED = 1 is taken as 2"),
              std::string::npos)
        << marginal.err;
}

// The Sign dialog offers armour but no text mode: a clear signature comes
// from its "-sa FILE -u ID" with TEXTMODE = on in config.txt, as long as
// CLEARSIG stays on (its default) and the file is text.
TEST_F(EngineTest, ConfigTextModeMakesAnArmouredSignatureAClearOne) {
    writeAll(path("memo.txt"), "Meeting at noon.\n");
    writeAll(path("prog.bin"), randomBytes(500, 7));
    struct Case {
        const char* config;
        const char* file;
        const char* begins;
        const char* announced;
    } cases[] = {
        {"TEXTMODE = on\n", "memo.txt", "-----BEGIN PGP SIGNED MESSAGE-----\n",
         "Clear signature file: memo.txt.asc"},
        {"TEXTMODE = on\nCLEARSIG = on\n", "memo.txt", "-----BEGIN PGP SIGNED MESSAGE-----\n",
         "Clear signature file: memo.txt.asc"},
        {"TEXTMODE = on\nCLEARSIG = off\n", "memo.txt", "-----BEGIN PGP MESSAGE-----\n",
         "Transport armor file: memo.txt.asc"},
        {"", "memo.txt", "-----BEGIN PGP MESSAGE-----\n", "Transport armor file: memo.txt.asc"},
        {"TEXTMODE = on\n", "prog.bin", "-----BEGIN PGP MESSAGE-----\n",
         "Transport armor file: prog.bin.asc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + c.file);
        writeAll(home + "/config.txt", c.config);
        Result sign = pgp({"-sa", c.file, "-u", "alice", "+force"}, withPass(kAlicePass));
        ASSERT_EQ(sign.code, 0) << sign.all();
        EXPECT_NE(sign.out.find(c.announced), std::string::npos) << sign.out;
        const std::string asc = readAll(path(std::string(c.file) + ".asc"));
        EXPECT_EQ(asc.rfind(c.begins, 0), 0u) << asc;
        if (std::string(c.begins).find("SIGNED") != std::string::npos) {
            EXPECT_NE(asc.find("\nMeeting at noon.\n-----BEGIN PGP SIGNATURE-----"),
                      std::string::npos)
                << asc;
        }
        Result check = pgp({std::string(c.file) + ".asc", "-o", "checked", "+force"});
        EXPECT_EQ(check.code, 0) << check.all();
        EXPECT_NE(check.out.find("Good signature"), std::string::npos) << check.out;
    }
}
