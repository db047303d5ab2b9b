// How PGP 2.x is invoked from scripts and mail programs: pass phrases on a
// descriptor (PGPPASSFD), filter mode (-f, or standard input alone), and the
// exit codes such callers test.
#include "harness.h"

#include "engine/io/secret.h"

using namespace enginetest;

namespace {

Options withPassFd(int fd, const std::string& text) {
    Options o;
    o.env["PGPPASSFD"] = std::to_string(fd);
    o.descriptors[fd] = text;
    return o;
}

} // namespace

TEST_F(EngineTest, PassPhraseFromADescriptor) {
    writeAll(path("f.txt"), "for alice\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    // Only the first line counts; it unlocks the secret key in batch mode.
    Result r = pgp({"f.txt.pgp", "-o", "out", "+batchmode"},
                   withPassFd(5, std::string(kAlicePass) + "\nnot this line\n"));
    EXPECT_NE(r.code, 31) << r.all();
    EXPECT_EQ(readAll(path("out")), "for alice\n");
    EXPECT_EQ(r.all().find("You do not have the secret key"), std::string::npos) << r.all();

    // It is read before PGPPASS, which is then not needed.
    Options both = withPassFd(7, std::string(kAlicePass) + "\n");
    both.env["PGPPASS"] = "wrong";
    Result first = pgp({"-sb", "f.txt", "+batchmode"}, both);
    EXPECT_EQ(first.code, 0) << first.all();
    EXPECT_EQ(first.all().find("Bad pass phrase"), std::string::npos) << first.all();

    // A wrong one in batch mode: one try, said once.
    Result wrong = pgp({"f.txt.pgp", "-o", "out2", "+batchmode"}, withPassFd(5, "wrong\n"));
    EXPECT_EQ(wrong.code, 31);
    EXPECT_EQ(count(wrong.all(), "Error: Bad pass phrase."), 1u) << wrong.all();
    EXPECT_FALSE(fileExists(path("out2")));

    // A descriptor that is not open is named, not taken for a missing key.
    Options closed;
    closed.env["PGPPASSFD"] = "9";
    Result none = pgp({"f.txt.pgp", "-o", "out3", "+batchmode"}, closed);
    EXPECT_NE(none.all().find("PGPPASSFD=9"), std::string::npos) << none.all();
}

// A pass phrase descriptor is read to the longest pass phrase and one byte
// more: a longer line, or one without end, is refused in words of its own
// before anything is done.
TEST_F(EngineTest, APassPhraseDescriptorIsReadToALimit) {
    const std::string longest(pgpengine::kMaxPassphraseLength, 'p');
    writeAll(path("f.txt"), "conventional\n");
    ASSERT_EQ(pgp({"-c", "f.txt", "+batchmode"}, withPassFd(4, longest + "\n")).code, 0);
    stopAgent(home);
    const char refusal[] = "more than a pass phrase may have: nothing was done.";
    struct Case {
        const char* name;
        std::string line;   // the descriptor's text, or
        std::string device; // a device it is opened on
        bool refused;
    };
    for (const Case& c : {Case{"the longest", longest + "\nmore\n", "", false},
                          Case{"the longest, CR LF", longest + "\r\n", "", false},
                          Case{"one byte more", longest + "q\n", "", true},
                          Case{"a CR inside, one more", longest + "\rq\n", "", true},
                          Case{"no end at all", "", "/dev/zero", true}}) {
        SCOPED_TRACE(c.name);
        Options o;
        o.env["PGPPASSFD"] = "5";
        if (c.device.empty())
            o.descriptors[5] = c.line;
        else
            o.openPaths[5] = c.device;
        Result r = pgp({"f.txt.pgp", "-o", "out"}, o);
        if (c.refused) {
            EXPECT_EQ(r.code, 5) << r.all();
            EXPECT_EQ(count(r.all(), std::string("PGPPASSFD=5: the first line of that descriptor "
                                                 "holds more than 255 characters, ") +
                                         refusal),
                      1u)
                << r.all();
            EXPECT_EQ(r.all().find("secret key"), std::string::npos) << r.all();
            EXPECT_FALSE(fileExists(path("out")));
        } else {
            // Taken whole, it decrypts (as gpg's agent takes it, with
            // nothing cached from the encryption).
            EXPECT_EQ(r.code, 0) << r.all();
            EXPECT_EQ(readAll(path("out")), "conventional\n");
            unlink(path("out").c_str());
        }
    }

    // PGPPASS is held to the same length.
    ASSERT_EQ(pgp({"-e", "f.txt", "alice", "-o", "f.txt.pgp", "+force"}).code, 0);
    Result env = pgp({"f.txt.pgp", "-o", "out", "+batchmode"}, withPass(longest + "q"));
    EXPECT_EQ(env.code, 5) << env.all();
    EXPECT_EQ(count(env.all(), std::string("PGPPASS holds more than 255 characters, ") + refusal),
              1u)
        << env.all();
    EXPECT_FALSE(fileExists(path("out")));
}

TEST_F(EngineTest, ConventionalEncryptionWithAPassPhraseOnADescriptor) {
    writeAll(path("c.txt"), "conventional\n");
    // PGPPASS is never used for -c; PGPPASSFD is, so batch mode works.
    Options o = withPassFd(4, "shared secret\n");
    o.env["PGPPASS"] = kAlicePass;
    Result made = pgp({"-c", "c.txt", "+batchmode"}, o);
    ASSERT_EQ(made.code, 0) << made.all();
    Result read = pgp({"c.txt.pgp", "-o", "back.txt"}, withPassFd(4, "shared secret\n"));
    EXPECT_EQ(read.code, 0) << read.all();
    EXPECT_EQ(readAll(path("back.txt")), "conventional\n");
}

TEST_F(EngineTest, FilterModeEncryptsAndDecryptsThroughPipes) {
    const std::string text = "Through the pipe.\nSecond line.\n";
    // -f in any letter group: the data in on standard input, out on standard
    // output, the messages on standard error.
    Options in;
    in.input = text;
    Result sealed = pgp({"-feat", "alice"}, in);
    ASSERT_EQ(sealed.code, 0) << sealed.all();
    EXPECT_EQ(sealed.out.rfind("-----BEGIN PGP MESSAGE-----", 0), 0u) << sealed.out;
    EXPECT_NE(sealed.err.find("Recipients' public key(s) will be used"), std::string::npos);
    EXPECT_FALSE(fileExists(path("stdin.asc")));

    // Reading: with -f, and by itself when only options are given and
    // something is piped in ("cat msg.asc | pgp", "... | pgp -o -").
    for (std::vector<std::string> line :
         std::vector<std::vector<std::string>>{{"-f"}, {}, {"-o", "-"}, {"+batchmode"}}) {
        Options o;
        o.input = sealed.out;
        o.env["PGPPASS"] = kAlicePass;
        Result r = pgp(line, o);
        EXPECT_EQ(r.out, text) << r.all();
        EXPECT_NE(r.err.find("File is encrypted."), std::string::npos) << r.err;
    }
    // As mail programs called it: the pass phrase on the first line of
    // standard input, the message after it.
    Options mail;
    mail.input = std::string(kAlicePass) + "\n" + sealed.out;
    mail.env["PGPPASSFD"] = "0";
    Result fromMail = pgp({"-f", "+batchmode"}, mail);
    EXPECT_EQ(fromMail.out, text) << fromMail.all();

    // -o still names a file.
    Options toFile;
    toFile.input = sealed.out;
    toFile.env["PGPPASS"] = kAlicePass;
    Result named = pgp({"-o", "letter.txt"}, toFile);
    EXPECT_EQ(named.code, 0) << named.all();
    EXPECT_EQ(readAll(path("letter.txt")), text);
    EXPECT_EQ(named.out, "");
}

TEST_F(EngineTest, FilterModeSignsAndCarriesKeys) {
    Options in;
    in.input = "signed in a pipe\n";
    in.env["PGPPASS"] = kAlicePass;
    Result sig = pgp({"-fs"}, in);
    ASSERT_EQ(sig.code, 0) << sig.all();
    Options back;
    back.input = sig.out;
    Result checked = pgp({"-f"}, back);
    EXPECT_EQ(checked.code, 0) << checked.all();
    EXPECT_EQ(checked.out, "signed in a pipe\n");
    EXPECT_NE(checked.err.find("Good signature from user \"Alice Test"), std::string::npos);

    // -kxaf writes the key to standard output; -kaf takes keys from standard input.
    Result key = pgp({"-kxaf", "alice"});
    ASSERT_EQ(key.code, 0) << key.all();
    EXPECT_EQ(key.out.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0), 0u) << key.out;
    useHome(root + "/empty-home");
    homesUsed.push_back(home);
    Options keys;
    keys.input = key.out;
    Result added = pgp({"-kaf"}, keys);
    EXPECT_EQ(added.code, 0) << added.all();
    EXPECT_NE(pgp({"-kv", "alice"}).out.find("Alice Test"), std::string::npos);
}

TEST_F(EngineTest, WithAFileNamedFilterModeIsNotAssumed) {
    // As in PGP 2.x, the first argument is still the file: "... | pgp -ea
    // bob" encrypts the file bob, whatever is piped in.
    writeAll(path("bob"), "the file bob\n");
    Options o;
    o.input = "not this\n";
    Result r = pgp({"-ea", "bob", "alice"}, o);
    EXPECT_EQ(r.code, 0) << r.all();
    EXPECT_TRUE(fileExists(path("bob.asc")));
    EXPECT_NE(r.out.find("Transport armor file: bob.asc"), std::string::npos);
    // Key commands read their answers from standard input as before.
    Result view = pgp({"-kv"}, o);
    EXPECT_EQ(view.code, 0) << view.all();
    EXPECT_NE(view.out.find("matching keys found"), std::string::npos) << view.all();
}

TEST_F(EngineTest, InFilterModePassPhrasesComeFromTheTerminalNeverFromTheData) {
    // Conventional encryption asks twice; the answers are typed at the
    // terminal while the data comes in on standard input.
    const std::pair<std::string, std::string> pipes = {"data, not a pass phrase\n",
                                                       path("sealed.asc")};
    Result sealed = pgpOnTerminal(
        {"-fca"},
        {{"Enter pass phrase:", "typed secret"}, {"Enter same pass phrase again:", "typed secret"}},
        {}, &pipes);
    ASSERT_EQ(sealed.code, 0) << sealed.out;
    std::string armour = readAll(path("sealed.asc"));
    EXPECT_EQ(armour.rfind("-----BEGIN PGP MESSAGE-----", 0), 0u) << armour;
    Result opened = pgp({"sealed.asc", "-o", "-"}, withPassFd(3, "typed secret\n"));
    EXPECT_EQ(opened.out, "data, not a pass phrase\n") << opened.all();

    // Without a terminal nothing is asked and nothing read from the data: the
    // data's first line is no pass phrase.
    Options noTerminal;
    noTerminal.input = "typed secret\n";
    Result refused = pgp({"-fc"}, noTerminal);
    EXPECT_EQ(refused.code, 22) << refused.all();
    EXPECT_EQ(refused.out, "");
}

TEST_F(EngineTest, BatchReadingSucceedsOnlyOnAGoodSignature) {
    writeAll(path("f.txt"), "plain words\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    Options pass;
    pass.env["PGPPASS"] = kAlicePass;
    ASSERT_EQ(pgp({"-es", "f.txt", "alice", "-o", "signed.pgp"}, pass).code, 0);
    struct Case {
        std::vector<std::string> line;
        int code;
    };
    for (const Case& c : std::vector<Case>{
             {{"f.txt.pgp", "-o", "a.txt"}, 0},
             {{"f.txt.pgp", "-o", "b.txt", "+batchmode"}, 1}, // unsigned: nothing vouched
             {{"f.txt.pgp", "-d", "-o", "c.txt", "+batchmode"}, 1},
             {{"signed.pgp", "-o", "d.txt", "+batchmode"}, 0},
         }) {
        Result r = pgp(c.line, pass);
        EXPECT_EQ(r.code, c.code) << c.line[0] << " " << c.line.back() << "\n" << r.all();
        // The text is written all the same.
        EXPECT_TRUE(fileExists(path(c.line[c.line[1] == "-d" ? 3 : 2]))) << c.line.back();
    }
}

// However the armour is damaged, and whatever is asked of the message, the
// run ends in PGP's message and exit code 1, and nothing is written.
TEST_F(EngineTest, DamagedArmourExitsOne) {
    writeAll(path("f.txt"), std::string(3000, 'x'));
    ASSERT_EQ(pgp({"-ea", "f.txt", "alice"}).code, 0);
    const std::string armour = readAll(path("f.txt.asc"));
    const size_t body = armour.find("\n\n") + 2;
    const size_t sum = armour.find("\n=") + 1;
    std::string changedByte = armour, changedSum = armour, badCharacter = armour;
    changedByte[body + 200] = changedByte[body + 200] == 'A' ? 'B' : 'A';
    changedSum[sum + 2] = changedSum[sum + 2] == 'A' ? 'B' : 'A';
    badCharacter[body + 100] = '*';
    // One character too many: the radix-64 left decodes to the whole message.
    std::string strayCharacter = armour;
    strayCharacter.insert(body + 100, "*");
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"byte.asc", changedByte},
                                                          {"sum.asc", changedSum},
                                                          {"char.asc", badCharacter},
                                                          {"stray.asc", strayCharacter}}) {
        writeAll(path(name), text);
        for (std::string mode : {"-p", "-d", "-b"}) {
            Options o;
            o.env["PGPPASS"] = kAlicePass;
            Result r = pgp({mode, name, "-o", "out-" + name}, o);
            EXPECT_EQ(r.code, 1) << name << " " << mode << "\n" << r.all();
            EXPECT_NE(r.out.find("Transport armor stripping failed for file " + name),
                      std::string::npos)
                << mode << " " << r.out;
            EXPECT_FALSE(fileExists(path("out-" + name))) << mode;
            EXPECT_FALSE(fileExists(path("out-" + name + ".sig"))) << mode;
        }
    }
}

TEST_F(EngineTest, UsageAndKeysNotFound) {
    Result usage = pgp({"-h"});
    EXPECT_EQ(usage.code, 5);
    EXPECT_NE(usage.out.find("Usage: pgp"), std::string::npos);
    Result help = pgp({"--help"});
    EXPECT_EQ(help.code, 0);
    // The codes kept on purpose for a key not found are documented.
    EXPECT_NE(help.out.find("exits 13 for -kx and 16 for -kr"), std::string::npos) << help.out;
    EXPECT_EQ(pgp({"-kx", "nobody", "keys.pgp"}).code, 13);
    EXPECT_EQ(pgp({"-kr", "nobody"}).code, 16);
}
