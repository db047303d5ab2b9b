// Encryption, decryption, signatures and their file handling, end to end.
#include "harness.h"

using namespace enginetest;

TEST_F(EngineTest, EncryptDecryptRoundTripsBinaryAndArmoured) {
    std::string data = randomBytes(70000, 1);
    writeAll(path("data.bin"), data);
    Result e = pgp({"-e", "data.bin", "alice"});
    ASSERT_EQ(e.code, 0) << e.all();
    EXPECT_NE(e.out.find("Ciphertext file: data.bin.pgp"), std::string::npos);
    Result ea = pgp({"-ea", "data.bin", "alice"});
    ASSERT_EQ(ea.code, 0) << ea.all();
    EXPECT_EQ(readAll(path("data.bin.asc")).rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);

    Result d = pgp({"data.bin.pgp", "-o", "back.bin"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("back.bin")), data);
    // No option and no extension: data.bin is looked up as data.bin.asc.
    ASSERT_EQ(remove(path("data.bin").c_str()), 0);
    Result d2 = pgp({"data.bin"}, withPass(kAlicePass));
    ASSERT_EQ(d2.code, 0) << d2.all();
    EXPECT_EQ(readAll(path("data.bin")), data);
}

TEST_F(EngineTest, PassPhraseTypedWithoutPgppassAndRetried) {
    writeAll(path("f.txt"), "text\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    Result d = pgp({"f.txt.pgp", "-o", "out.txt"}, std::string("wrong\n") + kAlicePass + "\n");
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_NE(d.out.find("Error: Bad pass phrase."), std::string::npos);
    EXPECT_NE(d.out.find("Enter pass phrase:"), std::string::npos);
    EXPECT_EQ(readAll(path("out.txt")), "text\n");
}

TEST_F(EngineTest, SignAndEncryptThenDecryptReportsGoodSignature) {
    writeAll(path("letter.txt"), "Dear Bob,\nhello.\n");
    Result e = pgp({"-es", "letter.txt", "alice", "-u", "alice"}, withPass(kAlicePass));
    ASSERT_EQ(e.code, 0) << e.all();
    Result d = pgp({"letter.txt.pgp", "-o", "plain.txt"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_NE(d.out.find("Good signature from user \"Alice Test <alice@example.org>\""),
              std::string::npos);
    EXPECT_EQ(readAll(path("plain.txt")), "Dear Bob,\nhello.\n");
}

TEST_F(EngineTest, TextModeAndWipe) {
    writeAll(path("notes.txt"), "line 1\nline 2\n");
    Result e = pgp({"-eatw", "notes.txt", "alice"});
    ASSERT_EQ(e.code, 0) << e.all();
    EXPECT_NE(e.out.find("Transport armor file: notes.txt.asc"), std::string::npos);
    EXPECT_NE(e.out.find("wiped and deleted"), std::string::npos);
    EXPECT_FALSE(fileExists(path("notes.txt")));
    Result d = pgp({"notes.txt.asc"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("notes.txt")), "line 1\nline 2\n");
    // Encrypted in place, the result is not wiped away.
    writeAll(path("inplace.txt"), "in place\n");
    Result same = pgp({"-ew", "inplace.txt", "alice", "-o", "inplace.txt", "+force"});
    ASSERT_EQ(same.code, 0) << same.all();
    ASSERT_TRUE(fileExists(path("inplace.txt")));
    Result back = pgp({"inplace.txt", "-o", "inplace.out"}, withPass(kAlicePass));
    EXPECT_EQ(back.code, 0) << back.all();
    EXPECT_EQ(readAll(path("inplace.out")), "in place\n");
    // "t" on binary data falls back to binary with a note.
    writeAll(path("bin"), std::string("\0\1\2\3", 4));
    Result b = pgp({"-et", "bin", "alice"});
    EXPECT_EQ(b.code, 0);
    EXPECT_NE(b.out.find("is not a pure text file"), std::string::npos);
}

TEST_F(EngineTest, EyesOnlyIsShownOnATerminalAndNeverSaved) {
    writeAll(path("secret.txt"), "for your eyes\n");
    ASSERT_EQ(pgp({"-em", "secret.txt", "alice"}).code, 0);
    ASSERT_EQ(remove(path("secret.txt").c_str()), 0);
    // Without a terminal it is refused, and nothing is written.
    Result refused = pgp({"secret.txt.pgp"}, withPass(kAlicePass));
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.out.find("For your eyes only"), std::string::npos);
    EXPECT_FALSE(fileExists(path("secret.txt")));
    Result shown = pgpOnTerminal({"-m", "secret.txt.pgp"},
                                 {{"Display now (Y/n)?", "y"}, {"clear the screen", ""}},
                                 {{"PGPPASS", kAlicePass}});
    EXPECT_EQ(shown.code, 0) << shown.out;
    EXPECT_NE(shown.out.find("for your eyes"), std::string::npos);
    EXPECT_FALSE(fileExists(path("secret.txt")));
    // Binary data cannot be display-only.
    writeAll(path("bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(pgp({"-em", "bin", "alice"}).code, 1);
}

TEST_F(EngineTest, PassPhraseIsNotEchoedOnTheTerminal) {
    writeAll(path("f.txt"), "terminal\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    Result r = pgpOnTerminal({"f.txt.pgp", "-o", "out.txt"}, {{"Enter pass phrase:", kAlicePass}});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find(kAlicePass), std::string::npos) << r.out;
    EXPECT_EQ(readAll(path("out.txt")), "terminal\n");
}

TEST_F(EngineTest, ConventionalEncryptionIgnoresPgppass) {
    std::string data = randomBytes(5000, 2);
    writeAll(path("c.bin"), data);
    Result c = pgp({"-c", "c.bin"}, withPass(kAlicePass, "sym pass\nsym pass\n"));
    ASSERT_EQ(c.code, 0) << c.all();
    EXPECT_NE(c.out.find("Enter same pass phrase again"), std::string::npos);
    // PGPPASS (Alice's) does not open it; the typed pass phrase does.
    Result d = pgp({"c.bin.pgp", "-o", "c.out"}, withPass(kAlicePass, "sym pass\n"));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("c.out")), data);
    Result wrong = pgp({"c.bin.pgp", "-o", "c.out2", "+batchmode"}, withPass("sym pass"));
    EXPECT_EQ(wrong.code, 32) << wrong.all();
    Result batch = pgp({"-c", "c.bin", "-o", "c2.pgp", "+batchmode"});
    EXPECT_EQ(batch.code, 22);
}

TEST_F(EngineTest, SignedMessagesClearSignaturesAndTampering) {
    writeAll(path("memo.txt"), "Meeting at noon.\n");
    ASSERT_EQ(pgp({"-s", "memo.txt", "-u", "alice"}, withPass(kAlicePass)).code, 0);
    ASSERT_EQ(pgp({"-sat", "memo.txt"}, withPass(kAlicePass)).code, 0);
    EXPECT_EQ(readAll(path("memo.txt.asc")).rfind("-----BEGIN PGP SIGNED MESSAGE-----", 0), 0u);
    for (const char* signedFile : {"memo.txt.pgp", "memo.txt.asc"}) {
        Result check = pgp({signedFile, "-o", "checked.txt", "+force"});
        EXPECT_EQ(check.code, 0) << check.all();
        EXPECT_NE(check.out.find("Good signature"), std::string::npos) << signedFile;
        EXPECT_EQ(readAll(path("checked.txt")), "Meeting at noon.\n");
    }
    std::string clear = readAll(path("memo.txt.asc"));
    clear.replace(clear.find("noon"), 4, "nine");
    writeAll(path("forged.asc"), clear);
    Result bad = pgp({"forged.asc"});
    EXPECT_EQ(bad.code, 0) << bad.all(); // PGP 2.x: reported, but not a failure
    EXPECT_NE(bad.out.find("WARNING: Bad signature"), std::string::npos);
    EXPECT_TRUE(fileExists(path("forged")));
    EXPECT_EQ(pgp({"forged.asc", "-o", "f2", "+batchmode"}).code, 1);
}

TEST_F(EngineTest, DetachedSignatures) {
    std::string data = randomBytes(3000, 3);
    writeAll(path("prog.bin"), data);
    Result sb = pgp({"-sb", "prog.bin", "-u", "alice"}, withPass(kAlicePass));
    ASSERT_EQ(sb.code, 0) << sb.all();
    EXPECT_NE(sb.out.find("Signature file: prog.bin.sig"), std::string::npos);
    ASSERT_EQ(pgp({"-sba", "prog.bin"}, withPass(kAlicePass)).code, 0);
    Result check = pgp({"prog.bin.sig"});
    EXPECT_EQ(check.code, 0);
    EXPECT_NE(check.out.find("Good signature"), std::string::npos);
    EXPECT_NE(check.out.find("No output file produced"), std::string::npos);
    // The data file as second argument; an armoured signature too.
    writeAll(path("copy.bin"), data);
    EXPECT_NE(pgp({"prog.bin.asc", "copy.bin"}).out.find("Good signature"), std::string::npos);
    data[10] ^= 1;
    writeAll(path("copy.bin"), data);
    Result bad = pgp({"prog.bin.sig", "copy.bin"});
    EXPECT_NE(bad.out.find("Bad signature"), std::string::npos);
    EXPECT_EQ(bad.code, 0);
    EXPECT_EQ(pgp({"prog.bin.sig", "copy.bin", "+batchmode"}).code, 1);
    // No data file: asked for; in batch mode exit 30.
    writeAll(path("lonely.sig"), readAll(path("prog.bin.sig")));
    EXPECT_EQ(pgp({"lonely.sig", "+batchmode"}).code, 30);
    Result asked = pgp({"lonely.sig"}, "prog.bin\n");
    EXPECT_NE(asked.out.find("Please enter filename of material"), std::string::npos);
    EXPECT_EQ(asked.code, 0);
}

// A signature split off a clear signature (-b) covers the text without the
// blanks that end its lines: checked against the text as it was written, it
// is good, however long the text.
TEST_F(EngineTest, ASignatureSplitOffAClearSignatureFitsTheOriginalText) {
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + std::to_string(i) + (i % 3 ? "" : " \t ") + "\n";
    for (const auto& [what, ending] : std::vector<std::pair<std::string, std::string>>{
             {"one line end", ""},
             {"blanks on the last line", "the end   "},
             {"blanks longer than a block written", "the end" + std::string(70000, ' ')}}) {
        SCOPED_TRACE(what);
        writeAll(path("letter.txt"), text + ending);
        ASSERT_EQ(
            pgp({"-sat", "letter.txt", "-o", "letter.asc", "+force"}, withPass(kAlicePass)).code,
            0);
        Result b = pgp({"-b", "letter.asc", "-o", "split.txt", "+force"}, withPass(kAlicePass));
        ASSERT_EQ(b.code, 0) << b.all();
        ASSERT_NE(b.out.find("Writing signature certificate to 'split.txt.sig'"), std::string::npos)
            << b.out;
        Result check = pgp({"split.txt.sig", "letter.txt", "+batchmode"});
        EXPECT_EQ(check.code, 0) << check.all();
        EXPECT_NE(check.out.find("Good signature"), std::string::npos) << check.out;
        writeAll(path("letter.txt"),
                 "line 0 changed\n" + text.substr(text.find('\n') + 1) + ending);
        Result bad = pgp({"split.txt.sig", "letter.txt"});
        EXPECT_NE(bad.out.find("Bad signature"), std::string::npos) << bad.all();
    }
}

TEST_F(EngineTest, EncryptWithDetachedSignature) {
    writeAll(path("contract.txt"), "I agree.\n");
    Result esb = pgp({"-esb", "contract.txt", "alice", "-u", "alice"}, withPass(kAlicePass));
    ASSERT_EQ(esb.code, 0) << esb.all();
    EXPECT_TRUE(fileExists(path("contract.txt.sig")));
    // Decrypted only (-d) into a file named by -o: the bare signature, which
    // then checks against the text.
    Result d = pgp({"-d", "contract.txt.sig", "-o", "sig.bin"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    Result check = pgp({"sig.bin", "contract.txt"});
    EXPECT_EQ(check.code, 0);
    EXPECT_NE(check.out.find("Good signature"), std::string::npos);
    // The wipe of "w" would lose the data: it is kept.
    Result w =
        pgp({"-esbw", "contract.txt", "alice", "-u", "alice", "+force"}, withPass(kAlicePass));
    EXPECT_EQ(w.code, 0);
    EXPECT_TRUE(fileExists(path("contract.txt")));
}

TEST_F(EngineTest, DetachingSignaturesFromSignedAndEncryptedFiles) {
    struct Case {
        std::vector<std::string> make;
        std::string file;
    };
    writeAll(path("t.txt"), "text mode line\nsecond line\n");
    std::vector<Case> cases = {
        {{"-s", "t.txt"}, "t.txt.pgp"},
        {{"-sa", "t.txt"}, "t.txt.asc"},
        {{"-st", "t.txt", "-o", "text.pgp"}, "text.pgp"},
        {{"-sat", "t.txt", "+clearsig=off", "-o", "textarm.asc"}, "textarm.asc"},
        {{"-sat", "t.txt", "-o", "clear.asc"}, "clear.asc"},
        {{"-es", "t.txt", "alice", "-o", "enc.pgp"}, "enc.pgp"}};
    for (const auto& c : cases) {
        ASSERT_EQ(pgp(c.make, withPass(kAlicePass)).code, 0) << c.file;
        std::string base = c.file.substr(0, c.file.size() - 4);
        Result b = pgp({"-b", c.file, "+force"}, withPass(kAlicePass));
        ASSERT_EQ(b.code, 0) << c.file << b.all();
        EXPECT_NE(b.out.find("Writing signature certificate to '" + base + ".sig'"),
                  std::string::npos);
        EXPECT_EQ(readAll(path(base)), "text mode line\nsecond line\n") << c.file;
        Result check = pgp({base + ".sig", base});
        EXPECT_NE(check.out.find("Good signature"), std::string::npos) << c.file << check.all();
    }
}

// The "p" and "m" letters with "d" and "b", as the decrypt dialog composes them.
TEST_F(EngineTest, RecoverNameAndScreenWithKeepAndDetach) {
    writeAll(path("orig.txt"), "combined letters\n");
    ASSERT_EQ(pgp({"-es", "orig.txt", "alice", "-o", "m.pgp"}, withPass(kAlicePass)).code, 0);
    ASSERT_EQ(remove(path("orig.txt").c_str()), 0);
    struct Case {
        std::string option;
        std::string answers;
        std::vector<std::string> written; // files that must exist afterwards
        std::vector<std::string> absent;
        bool shown;
    };
    std::vector<Case> cases = {
        {"-pd", "", {"m"}, {"orig.txt"}, false}, // p has no effect with d
        {"-md", "n\n", {}, {"m"}, true},         // pages the signed data, saves nothing
        {"-pmd", "n\n", {}, {"m"}, true},
        {"-pb", "", {"orig.txt", "orig.txt.sig"}, {"m"}, false}, // text named by the sender
        {"-mb", "n\n", {"m.sig"}, {"m"}, true}, // shown; the certificate is still written
        {"-pmb", "n\n", {"orig.txt.sig"}, {"orig.txt"}, true},
    };
    for (const auto& c : cases) {
        for (const char* f : {"m", "m.sig", "orig.txt", "orig.txt.sig"})
            remove(path(f).c_str());
        Result r = pgp({c.option, "m.pgp"}, withPass(kAlicePass, c.answers));
        EXPECT_EQ(r.code, 0) << c.option << r.all();
        for (const auto& f : c.written)
            EXPECT_TRUE(fileExists(path(f))) << c.option << " " << f;
        for (const auto& f : c.absent)
            EXPECT_FALSE(fileExists(path(f))) << c.option << " " << f;
        if (c.shown && c.option.find('b') != std::string::npos) {
            EXPECT_NE(r.out.find("combined letters"), std::string::npos) << c.option;
        }
        if (c.shown) {
            EXPECT_NE(r.out.find("Save this file permanently"), std::string::npos) << c.option;
        }
    }
    // The split-off certificate checks against the text.
    ASSERT_EQ(pgp({"-pb", "m.pgp", "+force"}, withPass(kAlicePass)).code, 0);
    EXPECT_NE(pgp({"orig.txt.sig", "orig.txt"}).out.find("Good signature"), std::string::npos);
}

TEST_F(EngineTest, DecryptKeepingTheSignature) {
    writeAll(path("k.txt"), "keep it signed\n");
    ASSERT_EQ(pgp({"-es", "k.txt", "alice"}, withPass(kAlicePass)).code, 0);
    ASSERT_EQ(remove(path("k.txt").c_str()), 0);
    Result d = pgp({"-d", "k.txt.pgp"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_NE(d.out.find("signature, which will be left in place"), std::string::npos);
    // The result is itself a signed message.
    Result check = pgp({"k.txt", "-o", "plain"});
    EXPECT_EQ(check.code, 0) << check.all();
    EXPECT_NE(check.out.find("Good signature"), std::string::npos);
    EXPECT_EQ(readAll(path("plain")), "keep it signed\n");
}

TEST_F(EngineTest, OriginalNameScreenAndStandardOutput) {
    writeAll(path("orig name.txt"), "named\n");
    ASSERT_EQ(pgp({"-e", "orig name.txt", "alice", "-o", "x.pgp"}).code, 0);
    ASSERT_EQ(remove(path("orig name.txt").c_str()), 0);
    Result p = pgp({"-p", "x.pgp"}, withPass(kAlicePass));
    ASSERT_EQ(p.code, 0) << p.all();
    EXPECT_EQ(readAll(path("orig name.txt")), "named\n");
    // -m shows it (PAGER=cat) and saves nothing when the answer is no.
    Result m = pgp({"-m", "x.pgp"}, withPass(kAlicePass, "n\n"));
    EXPECT_EQ(m.code, 0);
    EXPECT_NE(m.out.find("named\n"), std::string::npos);
    EXPECT_NE(m.out.find("Save this file permanently (y/N)?"), std::string::npos);
    EXPECT_FALSE(fileExists(path("x")));
    Result pm = pgp({"-pm", "x.pgp"}, withPass(kAlicePass, "y\n\n"));
    EXPECT_EQ(pm.code, 0);
    EXPECT_NE(pm.out.find("[orig name.txt]"), std::string::npos);
    // A name chosen by the sender never replaces a file unasked, +force or not.
    writeAll(path("orig name.txt"), "mine\n");
    EXPECT_EQ(pgp({"-p", "x.pgp", "+force", "+batchmode"}, withPass(kAlicePass)).code, 127);
    EXPECT_EQ(readAll(path("orig name.txt")), "mine\n");
    // "-o -": the data alone on standard output, messages elsewhere.
    Result out = pgp({"x.pgp", "-o", "-"}, withPass(kAlicePass));
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.out, "named\n");
}

TEST_F(EngineTest, ConvertWritesTheArmouredForm) {
    std::string data = randomBytes(1000, 4);
    writeAll(path("raw.bin"), data);
    Result a = pgp({"-a", "raw.bin"});
    ASSERT_EQ(a.code, 0) << a.all();
    EXPECT_EQ(readAll(path("raw.bin.asc")).rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
    Result back = pgp({"raw.bin.asc", "-o", "raw.out"});
    ASSERT_EQ(back.code, 0) << back.all();
    EXPECT_EQ(readAll(path("raw.out")), data);
    // A binary PGP file keeps its content and only changes its transport form.
    ASSERT_EQ(pgp({"-e", "raw.bin", "alice"}).code, 0);
    ASSERT_EQ(pgp({"-a", "raw.bin.pgp", "-o", "armoured.asc"}).code, 0);
    Result d = pgp({"armoured.asc", "-o", "raw.out2"}, withPass(kAlicePass));
    ASSERT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("raw.out2")), data);
}

TEST_F(EngineTest, FileNamesReachGpgUnchanged) {
    for (std::string name : {"-rf", "with blank 'quote\".txt", "brief für dich.txt", "--yes"}) {
        writeAll(path(name), "content of " + name);
        Result e = pgp({"-e", "--", name, "alice"});
        ASSERT_EQ(e.code, 0) << name << e.all();
        Result d = pgp({"-o", "-o -rf", "--", name + ".pgp"}, withPass(kAlicePass));
        ASSERT_EQ(d.code, 0) << name << d.all();
        EXPECT_EQ(readAll(path("-o -rf")), "content of " + name);
        remove(path("-o -rf").c_str());
    }
}

TEST_F(EngineTest, ConfigFileInThePgpHomeApplies) {
    writeAll(home + "/config.txt", "# as edited in the shell\nARMOR = on\nMYNAME = alice\n");
    writeAll(path("c.txt"), "configured\n");
    Result e = pgp({"-e", "c.txt", "alice"});
    ASSERT_EQ(e.code, 0) << e.all();
    EXPECT_TRUE(fileExists(path("c.txt.asc")));
    EXPECT_EQ(pgp({"-e", "c.txt", "alice", "+armor=off"}).code, 0);
    EXPECT_TRUE(fileExists(path("c.txt.pgp")));
    writeAll(home + "/config.txt", "NOSUCHTHING = 1\n");
    Result bad = pgp({"-e", "c.txt", "alice", "+force"});
    EXPECT_EQ(bad.code, 5);
    EXPECT_NE(bad.out.find("config.txt, line 1"), std::string::npos);
}

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

} // namespace

// PGP_ENGINE_TRACE records each gpg argument vector: the keys looked up, then
// the one call that signs and encrypts into a temporary file, never the pass
// phrase, which goes on a pipe.
TEST_F(EngineTest, ArgvTraceOfSignAndEncryptThenDecrypt) {
    writeAll(path("f"), "traced\n");
    Options o = withPass(kAlicePass, "y\n");
    o.env["PGP_ENGINE_TRACE"] = path("es.trace");
    Result e = pgp({"-es", "f", "bob", "-u", "alice"}, o);
    ASSERT_EQ(e.code, 0) << e.all();
    std::string trace = readAll(path("es.trace"));
    auto calls = lines(trace);
    ASSERT_EQ(calls.size(), 3u) << trace;
    EXPECT_TRUE(has(calls[0], "'--list-secret-keys' '--' 'alice'")) << calls[0];
    EXPECT_TRUE(has(calls[1], "'--list-keys' '--' 'bob'")) << calls[1];
    EXPECT_TRUE(has(calls[2], "'--sign' '--encrypt' '--' 'f'")) << calls[2];
    // A temporary file, published when done: unnamed where the file system
    // allows it, else named beside the output.
    auto intoTemporary = [](const std::string& call, const std::string& before) {
        return has(call, before + "'-o' '/proc/self/fd/") || has(call, before + "'-o' './.pgp-");
    };
    EXPECT_TRUE(intoTemporary(calls[2], "")) << calls[2];
    for (const auto& call : calls) {
        EXPECT_EQ(call.rfind("gpg-argv: 'gpg' '--homedir' ", 0), 0u) << call;
        EXPECT_TRUE(has(call, "'--pinentry-mode' 'loopback' '--batch'")) << call;
        // One trust model a call, never two that contradict each other.
        EXPECT_EQ(count(call, "'--trust-model'"), 1u) << call;
    }
    // The listings judge keys by PGP's web of trust; the encryption takes
    // every key as valid, the engine having asked about uncertified ones.
    EXPECT_TRUE(has(calls[1], "'--trust-model' 'pgp'")) << calls[1];
    EXPECT_TRUE(has(calls[2], "'--trust-model' 'always'")) << calls[2];
    EXPECT_EQ(trace.find(kAlicePass), std::string::npos);

    Options d = withPass(kBobPass);
    d.env["PGP_ENGINE_TRACE"] = path("dec.trace");
    useHome(copyOfHome(bobHome, "bob"));
    Result r = pgp({"f.pgp", "-o", "f.out"}, d);
    ASSERT_EQ(r.code, 0) << r.all();
    EXPECT_EQ(readAll(path("f.out")), "traced\n");
    trace = readAll(path("dec.trace"));
    calls = lines(trace);
    ASSERT_EQ(calls.size(), 1u) << trace;
    EXPECT_TRUE(has(calls[0], "'--command-fd' '")) << calls[0];
    EXPECT_TRUE(intoTemporary(calls[0], "'--no-symkey-cache' ")) << calls[0];
    EXPECT_TRUE(has(calls[0], "'--decrypt' '--' 'f.pgp'")) << calls[0];
    EXPECT_EQ(trace.find(kBobPass), std::string::npos);
}
