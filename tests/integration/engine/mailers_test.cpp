// The engine as mail programs call it: quiet (+verbose=0), in batch mode,
// a filter with the pass phrase as the first line of standard input
// (PGPPASSFD=0), and with exit codes and reasons a caller can act on.
#include "harness.h"

using namespace enginetest;

namespace {

const std::vector<std::string> kQuiet = {"+language=mutt", "+verbose=0", "+batchmode"};

std::vector<std::string> quiet(std::vector<std::string> args) {
    args.insert(args.begin(), kQuiet.begin(), kQuiet.end());
    return args;
}

// The pass phrase line first, then the data, as a mail program feeds it.
Options passFirst(const std::string& pass, const std::string& data) {
    Options o;
    o.env["PGPPASSFD"] = "0";
    o.input = pass + "\n" + data;
    return o;
}

const char kLetter[] = "Dear Bob,\n\nthe meeting is at noon.\n";

} // namespace

TEST_F(EngineTest, QuietRunsOfAMailProgramSayOnlyErrorsAndOutcomes) {
    Result encrypted = pgp(quiet({"-aeft", "alice"}), kLetter);
    Result signedOnly = pgp(quiet({"-abfst"}), passFirst(kAlicePass, kLetter));
    Result both = pgp(quiet({"-aefts", "alice"}), passFirst(kAlicePass, kLetter));
    for (const Result* r : {&encrypted, &signedOnly, &both}) {
        EXPECT_EQ(r->code, 0) << r->all();
        EXPECT_EQ(r->out.rfind("-----BEGIN PGP ", 0), 0u) << r->out;
        // Nothing else: no sign-on line, no key described, no LANGUAGE note.
        EXPECT_EQ(r->err, "");
    }

    // Reading: the outcome (the signature) is said, the steps are not.
    Result read = pgp(quiet({"-f"}), passFirst(kAlicePass, both.out));
    EXPECT_EQ(read.code, 0) << read.all();
    EXPECT_EQ(read.out, kLetter);
    EXPECT_NE(read.err.find("Good signature from user \"Alice Test <alice@example.org>\"."),
              std::string::npos)
        << read.err;
    EXPECT_EQ(read.err.find("File is encrypted"), std::string::npos) << read.err;

    writeAll(path("letter.txt"), kLetter);
    writeAll(path("letter.sig"), signedOnly.out);
    Result verified = pgp(quiet({"-t", "letter.sig", "letter.txt"}));
    EXPECT_EQ(verified.code, 0) << verified.all();
    EXPECT_NE(verified.out.find("Good signature from user"), std::string::npos) << verified.out;
    EXPECT_EQ(verified.out.find("has signature, but with no text"), std::string::npos);
    EXPECT_EQ(verified.out.find("No output file produced"), std::string::npos);

    // Without +verbose=0 the same run tells its steps, and any LANGUAGE is
    // still taken silently.
    Result told = pgp({"+language=de", "+batchmode", "-aeft", "alice"}, kLetter);
    EXPECT_NE(told.err.find("Recipients' public key(s) will be used to encrypt."),
              std::string::npos)
        << told.err;
    EXPECT_EQ(told.all().find("LANGUAGE"), std::string::npos) << told.all();
}

TEST_F(EngineTest, SignAndEncryptFailsAsSigningWithoutTheRightPassPhrase) {
    struct Case {
        const char* pass;
        const char* why;
    };
    const Case cases[] = {{"", "No passphrase given."}, {"wrong", "Bad pass phrase."}};
    for (const Case& c : cases) {
        Result r = pgp(quiet({"-aefts", "alice"}), passFirst(c.pass, kLetter));
        EXPECT_EQ(r.code, 20) << "pass '" << c.pass << "': " << r.all();
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Encryption error."), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(EngineTest, ReasonsForARecipientThatOnlySignsAndForNoGoodSignature) {
    // A key made to sign only, as GnuPG makes them ([SC]).
    const std::string gpgHome = root + "/signonly";
    const std::string made =
        "mkdir -m 700 " + gpgHome + " && gpg --homedir " + gpgHome +
        " --batch --pinentry-mode loopback --passphrase '' --quick-gen-key"
        " 'Fred Signer <fred@example.org>' rsa1024 sign never 2>/dev/null && gpg --homedir " +
        gpgHome + " -a --export fred > " + path("fred.asc");
    ASSERT_EQ(system(made.c_str()), 0);
    ASSERT_EQ(pgp({"-ka", "fred.asc", "+batchmode"}).code, 0);
    ASSERT_EQ(pgp({"-kv", "fred"}).code, 0);
    writeAll(path("m.txt"), kLetter);
    Result toFred = pgp({"-e", "m.txt", "fred", "+batchmode"});
    EXPECT_EQ(toFred.code, 21) << toFred.all();
    EXPECT_NE(toFred.out.find("The key matching userid 'fred' can only sign: it cannot encrypt."),
              std::string::npos)
        << toFred.out;
    EXPECT_EQ(toFred.out.find("Cannot find the public key"), std::string::npos);

    // An unsigned message read in batch mode: exit 1, and one line says why.
    Result plain = pgp({"-ea", "m.txt", "alice", "+batchmode"});
    ASSERT_EQ(plain.code, 0) << plain.all();
    Result batch = pgp({"m.txt.asc", "-o", "out1", "+batchmode"}, withPass(kAlicePass));
    EXPECT_EQ(batch.code, 1) << batch.all();
    EXPECT_EQ(count(batch.out, "No good signature was found (batch mode: exit code 1)."), 1u)
        << batch.out;
    EXPECT_EQ(readAll(path("out1")), kLetter);
    Result quietBatch = pgp(quiet({"-f"}), passFirst(kAlicePass, readAll(path("m.txt.asc"))));
    EXPECT_EQ(quietBatch.code, 1);
    EXPECT_EQ(quietBatch.err, "\nNo good signature was found (batch mode: exit code 1).\n");
    // Interactively the same message is no fault.
    Result asked = pgp({"m.txt.asc", "-o", "out2"}, withPass(kAlicePass));
    EXPECT_EQ(asked.code, 0) << asked.all();
    EXPECT_EQ(asked.out.find("No good signature"), std::string::npos);
    // A good signature in batch mode: no such line.
    ASSERT_EQ(pgp({"-sa", "m.txt", "+batchmode", "+force"}, withPass(kAlicePass)).code, 0);
    Result good = pgp({"m.txt.asc", "-o", "out3", "+batchmode"});
    EXPECT_EQ(good.code, 0) << good.all();
    EXPECT_EQ(good.out.find("No good signature"), std::string::npos);
}
