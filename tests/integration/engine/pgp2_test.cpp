// PGP 2.x's own keys and messages: a real PGP 2.6.3 key and signature, and
// version-3 keys, signatures and RSA+IDEA messages made by pgp2gen.
#include "harness.h"

#include "engine/packets/source.h"
#include "engine/packets/walker.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

const char kCarolPass[] = "carol's old pass";
const char kRochaListing[] = "pub  1024/04164C75 2001/04/14 Gabriel Rocha <grocha@onesecure.com>";
const char kNotice[] = "PGP 2.x key: 1024-bit RSA and MD5 are weak today.";

std::string fixture(const std::string& name) {
    return std::string(PGP2_FIXTURES) + "/" + name;
}

// Runs pgp2gen; its first output line on success.
std::string pgp2gen(const std::string& args) {
    bool succeeded = false;
    std::string said =
        commandOutput(std::string(PGP2GEN_BINARY) + " " + args + " 2>&1", &succeeded);
    return succeeded ? said : "failed: " + said;
}

struct OldPacket {
    int tag;
    std::string body;
};

// The top-level packets of a binary OpenPGP file, old and new headers.
std::vector<OldPacket> packetsOf(const std::string& d) {
    std::vector<OldPacket> out;
    size_t at = 0;
    while (at < d.size()) {
        const auto ctb = static_cast<unsigned char>(d[at++]);
        if (!(ctb & 0x80))
            break;
        size_t len = 0;
        int tag;
        if (ctb & 0x40) {
            tag = ctb & 0x3f;
            const auto c = static_cast<unsigned char>(d[at++]);
            if (c < 192) {
                len = c;
            } else if (c < 224) {
                len = ((c - 192) << 8) + static_cast<unsigned char>(d[at++]) + 192;
            } else {
                out.push_back({tag, d.substr(at)}); // partial lengths: enough for the tag
                break;
            }
        } else {
            tag = (ctb >> 2) & 15;
            const int type = ctb & 3;
            if (type == 3) {
                len = d.size() - at;
            } else {
                for (int i = 0; i < (1 << type); ++i)
                    len = len << 8 | static_cast<unsigned char>(d[at++]);
            }
        }
        out.push_back({tag, d.substr(at, len)});
        at += len;
    }
    return out;
}

// The packets of `data` in order, inside compressed packets too, each whole.
std::vector<pgpengine::Packet> nestedPackets(const std::string& data) {
    pgpengine::StringSource source(data);
    pgpengine::PacketWalker walker(source, pgpengine::WalkLimits{});
    std::vector<pgpengine::Packet> out;
    while (walker.next()) {
        if (walker.tag() == 8) {
            out.push_back({8, "", ""});
            continue;
        }
        auto p = walker.readPacket(1 << 20);
        if (!p)
            break;
        out.push_back(*p);
    }
    return out;
}

std::vector<int> tagsOf(const std::vector<pgpengine::Packet>& packets) {
    std::vector<int> tags;
    for (const auto& p : packets)
        tags.push_back(p.tag);
    return tags;
}

// Whether a packet's header is in the old format PGP 2.x reads, with a length.
bool oldHeaderWithLength(const pgpengine::Packet& p) {
    const auto ctb = static_cast<unsigned char>(p.raw.at(0));
    return (ctb & 0xC0) == 0x80 && (ctb & 3) != 3;
}

class Pgp2Test : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        old = root + "/old";
        mkdir(old.c_str(), 0700);
    }
    // A PGP 2.x key pair of Carol's, as PGP 2.x's pubring.pgp and secring.pgp,
    // brought into the home.
    void addCarol() {
        const std::string made =
            pgp2gen("keypair " + old + " --uid 'Carol Old <carol@example.net>' --pass \"" +
                    kCarolPass + "\"");
        ASSERT_EQ(made.find("failed"), std::string::npos) << made;
        carolId = made.substr(8, 8);
        Result sec = pgp({"-ka", old + "/secring.pgp"}, "n\n");
        ASSERT_EQ(sec.code, 0) << sec.all();
        Result pub = pgp({"-ka", old + "/pubring.pgp"}, "n\n");
        ASSERT_EQ(pub.code, 0) << pub.all();
    }
    // gpg1 itself on the home's rings, with Carol's pass phrase at hand; its
    // standard output and error together.
    std::string gpg1(const std::string& args) {
        const std::string passFile = root + "/carol.pass";
        writeAll(passFile, kCarolPass);
        const std::string side = home + "/gnupg1";
        const std::string command = "gpg1 --homedir " + side + " --no-default-keyring --keyring " +
                                    home + "/pubring.pgp --secret-keyring " + home +
                                    "/secring.pgp --batch --no-tty --passphrase-file " + passFile +
                                    " --allow-weak-digest-algos " + args + " 2>&1";
        return commandOutput(command);
    }
    // The packets gpg1 finds in `file`, decrypting it when it can: ":signature
    // packet:" gives "signature", and so on.
    std::vector<std::string> gpg1Packets(const std::string& file) {
        std::vector<std::string> names;
        std::string listing = "\n" + gpg1("--list-packets " + file);
        size_t at = 0;
        while ((at = listing.find("\n:", at)) != std::string::npos) {
            size_t end = listing.find(" packet:", at);
            if (end == std::string::npos)
                break;
            names.push_back(listing.substr(at + 2, end - at - 2));
            at = end;
        }
        return names;
    }
    Options withPass(const std::string& pass, const std::string& input = "") {
        Options o;
        o.env["PGPPASS"] = pass;
        o.input = input;
        return o;
    }

    std::string old;     // where PGP 2.x's rings of the test are
    std::string carolId; // eight hex digits
};

} // namespace

TEST_F(Pgp2Test, RealPgp263KeyIsAddedAndListedBesideTheNewerKeys) {
    Result add = pgp({"-ka", fixture("rocha.asc")}, "n\n");
    ASSERT_EQ(add.code, 0) << add.all();
    EXPECT_NE(add.out.find("New key: Gabriel Rocha <grocha@onesecure.com>"), std::string::npos)
        << add.out;
    EXPECT_EQ(count(add.out, kNotice), 1u) << add.out;

    Result all = pgp({"-kv"});
    ASSERT_EQ(all.code, 0) << all.all();
    EXPECT_NE(all.out.find(kRochaListing), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("Alice Test"), std::string::npos);
    EXPECT_NE(all.out.find("3 matching keys found."), std::string::npos) << all.out;

    Result one = pgp({"-kv", "0x04164C75"});
    EXPECT_EQ(one.code, 0) << one.all();
    EXPECT_NE(one.out.find("1 matching key found."), std::string::npos);
    // PGP 2.x's 16-byte MD5 fingerprint, in its own form.
    Result fpr = pgp({"-kvc", "rocha"});
    EXPECT_NE(fpr.out.find(
                  "          Key fingerprint = AD 2B 10 5D 37 A5 EA 73  CD F0 D3 A9 A3 69 E8 CF"),
              std::string::npos)
        << fpr.out;
    Result sigs = pgp({"-kvv", "rocha"});
    EXPECT_NE(sigs.out.find("sig       04164C75             Gabriel Rocha"), std::string::npos)
        << sigs.out;
    Result check = pgp({"-kc", "rocha"});
    EXPECT_EQ(check.code, 0) << check.all();
    EXPECT_NE(check.out.find("sig!      04164C75"), std::string::npos) << check.out;
    // It is in pubring.pgp beside the newer keys, GnuPG 2's ring of its own
    // knows nothing of it, and gpg1's trust data has a folder of its own.
    struct stat st;
    ASSERT_EQ(stat((home + "/gnupg1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(readAll(home + "/pubring.pgp").find("grocha"), std::string::npos);
    EXPECT_EQ(readAll(home + "/gnupg/pubring.gpg").find("grocha"), std::string::npos);
}

TEST_F(Pgp2Test, RealPgp263SignatureIsGoodThenBadAfterOneChangedByte) {
    writeAll(path("part.txt"), readAll(fixture("rocha-part.txt")));
    writeAll(path("part.txt.asc"), readAll(fixture("rocha-part.txt.asc")));
    Result unknown = pgp({"part.txt.asc", "part.txt", "+batchmode"});
    EXPECT_NE(unknown.code, 0) << unknown.all();
    ASSERT_EQ(pgp({"-ka", fixture("rocha.asc")}, "n\n").code, 0);

    Result good = pgp({"part.txt.asc", "part.txt", "+batchmode"});
    EXPECT_EQ(good.code, 0) << good.all();
    EXPECT_NE(good.out.find("Good signature from user \"Gabriel Rocha <grocha@onesecure.com>\"."),
              std::string::npos)
        << good.out;
    EXPECT_NE(good.out.find("Signature made 2001/06/19 21:32 GMT"), std::string::npos);
    EXPECT_EQ(count(good.out, kNotice), 1u);

    std::string text = readAll(path("part.txt"));
    const size_t at = text.find("nfs mount");
    ASSERT_NE(at, std::string::npos);
    text[at] = 'N';
    writeAll(path("part.txt"), text);
    Result bad = pgp({"part.txt.asc", "part.txt", "+batchmode"});
    EXPECT_EQ(bad.code, 1) << bad.all();
    EXPECT_NE(bad.out.find("WARNING: Bad signature, doesn't match file contents!"),
              std::string::npos)
        << bad.out;
}

TEST_F(Pgp2Test, Pgp2RingFileIsListedWithoutBeingAdded) {
    ASSERT_EQ(pgp2gen("keypair " + old + " --uid 'Carol Old' --pass x").find("failed"),
              std::string::npos);
    Result pub = pgp({"-kvc", old + "/pubring.pgp"});
    EXPECT_EQ(pub.code, 0) << pub.all();
    EXPECT_NE(pub.out.find("Carol Old"), std::string::npos) << pub.out;
    EXPECT_NE(pub.out.find("Key fingerprint = "), std::string::npos);
    // (A ring named secring.pgp is the home's own secret side.)
    writeAll(old + "/secret.pgp", readAll(old + "/secring.pgp"));
    Result sec = pgp({"-kv", old + "/secret.pgp"});
    EXPECT_NE(sec.out.find("sec  1024/"), std::string::npos) << sec.out;
    EXPECT_NE(sec.out.find("Carol Old"), std::string::npos) << sec.out;
    EXPECT_NE(pgp({"-kv", "Carol"}).code, 0); // nothing was added
}

TEST_F(Pgp2Test, GeneratedSecringReadsGeneratedMessagesAndSignatures) {
    addCarol();
    Result listed = pgp({"-kv", "secring.pgp"});
    EXPECT_NE(listed.out.find("sec  1024/" + carolId), std::string::npos) << listed.all();

    const std::string letter = "Meet me at the usual place.\nBring the diskettes.\n";
    writeAll(path("letter"), letter);
    ASSERT_EQ(
        pgp2gen("encrypt " + old + "/pubring.pgp " + path("letter") + " " + path("letter.pgp")),
        "");
    Result wrong = pgp({"letter.pgp", "-o", "wrong.txt", "+batchmode"}, withPass("not it"));
    EXPECT_EQ(wrong.code, 31) << wrong.all();
    EXPECT_FALSE(fileExists(path("wrong.txt")));
    Result read = pgp({"letter.pgp", "-o", "letter.txt"}, withPass(kCarolPass));
    ASSERT_EQ(read.code, 0) << read.all();
    EXPECT_EQ(readAll(path("letter.txt")), letter);
    EXPECT_EQ(count(read.out, kNotice), 1u);

    // A pass phrase typed after a wrong PGPPASS: each try is one gpg1 run.
    Result typed =
        pgpOnTerminal({"letter.pgp", "-o", "typed.txt"},
                      {{"Enter pass phrase:", "still wrong"}, {"Enter pass phrase:", kCarolPass}},
                      {{"PGPPASS", "not it"}});
    EXPECT_EQ(typed.code, 0) << typed.all();
    EXPECT_EQ(readAll(path("typed.txt")), letter);

    struct Form {
        const char* options;
        const char* name;
        bool detached;
    } forms[] = {{"", "signed.pgp", false},
                 {"--clear", "clear.asc", false},
                 {"--detached", "letter.sig", true},
                 {"--detached --text --armor", "text.asc", true}};
    for (const Form& f : forms) {
        ASSERT_EQ(pgp2gen(std::string("sign ") + old + "/secring.pgp \"" + kCarolPass + "\" " +
                          path("letter") + " " + path(f.name) + " " + f.options),
                  "");
        std::vector<std::string> args = {f.name};
        if (f.detached)
            args.push_back("letter");
        else
            args.insert(args.end(), {"-o", "/dev/null"});
        args.push_back("+batchmode");
        Result r = pgp(args);
        EXPECT_EQ(r.code, 0) << f.options << r.all();
        EXPECT_NE(r.out.find("Good signature from user \"Carol Old <carol@example.net>\"."),
                  std::string::npos)
            << f.options << r.out;
    }
}

TEST_F(Pgp2Test, Pgp2ConventionalMessageAsksForItsPassPhrase) {
    writeAll(path("plain"), "only a pass phrase\n");
    ASSERT_EQ(pgp2gen("conventional 'idea key' " + path("plain") + " " + path("conv.pgp")), "");
    // PGPPASS unlocks secret keys only; the pass phrase is typed.
    Result r = pgpOnTerminal({"conv.pgp", "-o", "conv.txt"}, {{"Enter pass phrase:", "idea key"}},
                             {{"PGPPASS", "idea key wrong"}});
    EXPECT_EQ(r.code, 0) << r.all();
    EXPECT_EQ(readAll(path("conv.txt")), "only a pass phrase\n");
    EXPECT_EQ(pgp({"conv.pgp", "-o", "no.txt", "+batchmode"}).code, 32);
    EXPECT_FALSE(fileExists(path("no.txt")));
    // No check tells a wrong pass phrase but the garbage it gives.
    Result wrong = pgpOnTerminal({"conv.pgp", "-o", "bad.txt"}, {{"Enter pass phrase:", "no"}});
    EXPECT_EQ(wrong.code, 32) << wrong.all();
    EXPECT_NE(wrong.out.find("Bad pass phrase"), std::string::npos) << wrong.out;
    EXPECT_FALSE(fileExists(path("bad.txt")));
}

TEST_F(Pgp2Test, WritingForPgp2KeysUsesPgp263sForm) {
    addCarol();
    writeAll(path("note.txt"), "For Carol's old PGP.\n");
    Result e = pgp({"-e", "note.txt", "carol@example.net", "+batchmode"});
    ASSERT_EQ(e.code, 0) << e.all();
    // RSA session key in a version-3 packet, then IDEA data (tag 9): no
    // integrity packet PGP 2.x would not read.
    auto packets = packetsOf(readAll(path("note.txt.pgp")));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].tag, 1);
    EXPECT_EQ(packets[0].body[0], 3);
    EXPECT_EQ(packets[0].body[9], 1); // RSA
    EXPECT_EQ(packets[1].tag, 9);
    EXPECT_EQ(count(e.out, kNotice), 1u);
    Result back = pgp({"note.txt.pgp", "-o", "back.txt"}, withPass(kCarolPass));
    EXPECT_EQ(back.code, 0) << back.all();
    EXPECT_EQ(readAll(path("back.txt")), "For Carol's old PGP.\n");

    // Signatures by a PGP 2.x key are version 3, MD5.
    Result sb = pgp({"-sb", "note.txt", "-u", "carol", "+batchmode"}, withPass(kCarolPass));
    ASSERT_EQ(sb.code, 0) << sb.all();
    auto sig = packetsOf(readAll(path("note.txt.sig")));
    ASSERT_EQ(sig.size(), 1u);
    EXPECT_EQ(sig[0].tag, 2);
    EXPECT_EQ(sig[0].body[0], 3);
    EXPECT_EQ(sig[0].body[15], 1); // MD5
    Result check = pgp({"note.txt.sig", "note.txt", "+batchmode"});
    EXPECT_NE(check.out.find("Good signature"), std::string::npos) << check.all();
    Result clear = pgp({"-sat", "note.txt", "-u", "carol", "+batchmode"}, withPass(kCarolPass));
    ASSERT_EQ(clear.code, 0) << clear.all();
    const std::string asc = readAll(path("note.txt.asc"));
    EXPECT_EQ(asc.rfind("-----BEGIN PGP SIGNED MESSAGE-----\n\nFor Carol's", 0), 0u) << asc;
    Result es = pgp({"-es", "note.txt", "carol", "-u", "carol", "+batchmode", "+force"},
                    withPass(kCarolPass));
    ASSERT_EQ(es.code, 0) << es.all();
    Result both = pgp({"note.txt.pgp", "-o", "both.txt", "+batchmode"}, withPass(kCarolPass));
    EXPECT_EQ(both.code, 0) << both.all();
    EXPECT_NE(both.out.find("Good signature from user \"Carol Old"), std::string::npos) << both.out;
}

TEST_F(Pgp2Test, SignedMessagesByPgp2KeysPutTheSignatureBeforeTheData) {
    addCarol();
    const std::string text = "Signed the old way.\nSecond line.\n";
    writeAll(path("memo.txt"), text);
    struct Form {
        const char* flags;
        const char* output;
        bool encrypted;
    } forms[] = {{"-s", "memo.txt.pgp", false},  {"-sa", "memo.txt.asc", false},
                 {"-st", "memo.txt.pgp", false}, {"-es", "memo.txt.pgp", true},
                 {"-esa", "memo.txt.asc", true}, {"-estm", "memo.txt.pgp", true}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.flags);
        std::vector<std::string> args = {f.flags, "memo.txt"};
        if (f.encrypted)
            args.push_back("carol");
        args.insert(args.end(), {"-u", "carol", "+batchmode", "+force", "+clearsig=off"});
        Result made = pgp(args, withPass(kCarolPass));
        ASSERT_EQ(made.code, 0) << made.all();

        // PGP 2.6.3's order: the signature, then the literal data, all
        // compressed (inside the IDEA-encrypted packet for -e); no one-pass
        // packet, whose tag PGP 2.x does not know.
        std::vector<std::string> expected = {"compressed", "signature", "literal data"};
        if (f.encrypted)
            expected.insert(expected.begin(), {"pubkey enc", "encrypted data"});
        EXPECT_EQ(gpg1Packets(path(f.output)), expected);
        // PGP 2.x reads old-format packet headers only, and every packet
        // but a compressed one with its length.
        const bool binary = f.output[std::string(f.output).size() - 1] == 'p';
        if (binary && !f.encrypted) {
            auto packets = nestedPackets(readAll(path(f.output)));
            ASSERT_EQ(tagsOf(packets), (std::vector<int>{8, 2, 11}));
            EXPECT_EQ(packets[1].body[0], 3); // a version-3 signature
            EXPECT_TRUE(oldHeaderWithLength(packets[1]));
            EXPECT_TRUE(oldHeaderWithLength(packets[2]));
        } else if (binary) {
            auto packets = nestedPackets(readAll(path(f.output)));
            ASSERT_EQ(tagsOf(packets), (std::vector<int>{1, 9}));
            EXPECT_TRUE(oldHeaderWithLength(packets[0]));
            EXPECT_TRUE(oldHeaderWithLength(packets[1]));
        }

        // The engine and gpg1 read it back, the signature good.
        Result back =
            pgp({f.output, "-o", "back.txt", "+batchmode", "+force"}, withPass(kCarolPass));
        const bool eyesOnly = std::string(f.flags).find('m') != std::string::npos;
        EXPECT_EQ(back.code, eyesOnly ? 1 : 0) << back.all(); // shown only, never saved
        EXPECT_NE(back.out.find("Good signature from user \"Carol Old <carol@example.net>\"."),
                  std::string::npos)
            << back.out;
        if (!eyesOnly) {
            EXPECT_EQ(readAll(path("back.txt")), text);
        }
        EXPECT_NE(gpg1("--status-fd 1 -o /dev/null -d " + path(f.output)).find("GOODSIG"),
                  std::string::npos);
    }
}

TEST_F(Pgp2Test, ChangedLiteralDataInAPgp2SignedMessageIsABadSignature) {
    addCarol();
    writeAll(path("memo.txt"), "Pay the bearer ten pounds.\n");
    Result wrong =
        pgp({"-es", "memo.txt", "carol", "-u", "carol", "+batchmode"}, withPass("not carol's"));
    EXPECT_EQ(wrong.code, 20) << wrong.all();
    EXPECT_FALSE(fileExists(path("memo.txt.pgp")));
    ASSERT_EQ(pgp({"-s", "memo.txt", "-u", "carol", "+batchmode"}, withPass(kCarolPass)).code, 0);
    // The signature and the literal data taken out of the compressed packet
    // make a message of their own; one changed byte of the data spoils it.
    auto packets = nestedPackets(readAll(path("memo.txt.pgp")));
    ASSERT_EQ(tagsOf(packets), (std::vector<int>{8, 2, 11}));
    writeAll(path("plain.pgp"), packets[1].raw + packets[2].raw);
    Result good = pgp({"plain.pgp", "-o", "plain.txt", "+batchmode"});
    EXPECT_EQ(good.code, 0) << good.all();
    EXPECT_NE(good.out.find("Good signature"), std::string::npos) << good.out;

    std::string changed = packets[2].raw;
    const size_t at = changed.find("ten");
    ASSERT_NE(at, std::string::npos);
    changed[at] = 'T';
    writeAll(path("changed.pgp"), packets[1].raw + changed);
    Result bad = pgp({"changed.pgp", "-o", "changed.txt", "+batchmode"});
    EXPECT_EQ(bad.code, 1) << bad.all();
    EXPECT_NE(bad.out.find("WARNING: Bad signature, doesn't match file contents!"),
              std::string::npos)
        << bad.out;
    EXPECT_NE(gpg1("--status-fd 1 -o /dev/null -d " + path("changed.pgp")).find("BADSIG"),
              std::string::npos);
}

TEST_F(Pgp2Test, CommentReachesTheArmourOfPgp2Keys) {
    addCarol();
    writeAll(home + "/config.txt", "COMMENT = \"Carol's old key\"\n");
    writeAll(path("memo.txt"), "With a comment.\n");
    const std::vector<std::vector<std::string>> runs = {
        {"-sa", "memo.txt", "-u", "carol", "+clearsig=off"},
        {"-sat", "memo.txt", "-u", "carol", "-o", "clear.asc"},
        {"-sba", "memo.txt", "-u", "carol", "-o", "detached.asc"},
        {"-ea", "memo.txt", "carol", "-o", "sealed.asc"},
        {"-esa", "memo.txt", "carol", "-u", "carol", "-o", "both.asc"},
        {"-kxa", "carol", "key"}};
    const char* outputs[] = {"memo.txt.asc", "clear.asc", "detached.asc",
                             "sealed.asc",   "both.asc",  "key.asc"};
    for (size_t n = 0; n < runs.size(); ++n) {
        SCOPED_TRACE(outputs[n]);
        std::vector<std::string> args = runs[n];
        args.push_back("+batchmode");
        Result r = pgp(args, withPass(kCarolPass));
        ASSERT_EQ(r.code, 0) << r.all();
        const std::string armour = readAll(path(outputs[n]));
        EXPECT_NE(armour.find("\nComment: Carol's old key\n"), std::string::npos) << armour;
    }
    // Without the setting, no comment.
    writeAll(home + "/config.txt", "");
    ASSERT_EQ(pgp({"-ea", "memo.txt", "carol", "-o", "plain.asc", "+batchmode"}).code, 0);
    EXPECT_EQ(readAll(path("plain.asc")).find("Comment:"), std::string::npos);
}

TEST_F(Pgp2Test, CompressOffLeavesPgp2MessagesUncompressed) {
    addCarol();
    const std::string same(100000, 'a');
    writeAll(path("same.txt"), same);
    struct Form {
        const char* flags;
        bool signing;
    } forms[] = {{"-e", false}, {"-s", true}, {"-es", true}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.flags);
        writeAll(home + "/config.txt", "");
        std::vector<std::string> args = {f.flags, "same.txt"};
        if (f.flags[1] == 'e')
            args.push_back("carol");
        args.insert(args.end(), {"-u", "carol", "+batchmode", "+force"});
        ASSERT_EQ(pgp(args, withPass(kCarolPass)).code, 0);
        EXPECT_LT(readAll(path("same.txt.pgp")).size(), 5000u);
        EXPECT_EQ(gpg1Packets(path("same.txt.pgp")).at(f.flags[1] == 'e' ? 2 : 0), "compressed");

        writeAll(home + "/config.txt", "COMPRESS = off\n");
        Result plain = pgp(args, withPass(kCarolPass));
        ASSERT_EQ(plain.code, 0) << plain.all();
        EXPECT_GT(readAll(path("same.txt.pgp")).size(), 100000u);
        std::vector<std::string> expected = {"literal data"};
        if (f.signing)
            expected.insert(expected.begin(), "signature");
        if (f.flags[1] == 'e')
            expected.insert(expected.begin(), {"pubkey enc", "encrypted data"});
        EXPECT_EQ(gpg1Packets(path("same.txt.pgp")), expected);
        Result back = pgp({"same.txt.pgp", "-o", "back.txt", "+force"}, withPass(kCarolPass));
        EXPECT_EQ(back.code, 0) << back.all();
        EXPECT_TRUE(readAll(path("back.txt")) == same);
    }
}

TEST_F(Pgp2Test, VerboseReachesGpg1) {
    addCarol();
    writeAll(path("memo.txt"), "Said at length.\n");
    // The usual level: gpg1's own words stay out of the user's way.
    Result usual = pgp({"-e", "memo.txt", "carol", "+batchmode"});
    ASSERT_EQ(usual.code, 0) << usual.all();
    EXPECT_EQ(usual.err.find("gpg: "), std::string::npos) << usual.err;

    // 2: gpg1's own messages, verbose ones among them, for diagnosis.
    writeAll(home + "/config.txt", "VERBOSE = 2\n");
    Result loud = pgp({"-e", "memo.txt", "carol", "+batchmode", "+force"});
    ASSERT_EQ(loud.code, 0) << loud.all();
    EXPECT_NE(loud.err.find("gpg: "), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("RSA/IDEA encrypted for"), std::string::npos) << loud.err;

    // 0: gpg1 is asked to be quiet too.
    writeAll(home + "/config.txt", "VERBOSE = 0\n");
    Options quiet = withPass(kCarolPass);
    quiet.env["PGP_ENGINE_TRACE"] = path("quiet.trace");
    ASSERT_EQ(pgp({"-s", "memo.txt", "-u", "carol", "+batchmode", "+force"}, quiet).code, 0);
    const std::string trace = readAll(path("quiet.trace"));
    size_t runs = 0, quietRuns = 0;
    for (size_t at = 0; (at = trace.find("gpg-argv: '", at)) != std::string::npos; ++at) {
        const std::string line = trace.substr(at, trace.find('\n', at) - at);
        if (line.find("gnupg1") == std::string::npos)
            continue;
        ++runs;
        quietRuns += line.find(" '--quiet'") != std::string::npos;
    }
    EXPECT_GT(runs, 0u) << trace;
    EXPECT_EQ(quietRuns, runs) << trace;
}

TEST_F(Pgp2Test, Pgp2KeysGoIntoANamedRingFileBesideNewerOnes) {
    ASSERT_EQ(pgp2gen("keypair " + old + " --uid 'Carol Old <carol@example.net>' --pass x")
                  .find("failed"),
              std::string::npos);
    ASSERT_EQ(pgp({"-kx", "bob", "bob.pgp"}).code, 0);
    writeAll(path("both.pgp"), readAll(old + "/pubring.pgp") + readAll(path("bob.pgp")));

    Result add = pgp({"-ka", "both.pgp", "friends.pgp"}, "n\n");
    ASSERT_EQ(add.code, 0) << add.all();
    EXPECT_NE(add.out.find("New key: Carol Old <carol@example.net>"), std::string::npos) << add.out;
    EXPECT_EQ(add.out.find("skipped"), std::string::npos) << add.out;
    // The PGP 2.x key is in the ring file (a new one goes into the PGP
    // home) as PGP 2.x wrote keys, beside Bob's.
    auto packets = packetsOf(readAll(home + "/friends.pgp"));
    ASSERT_FALSE(packets.empty());
    bool v3Key = false;
    for (const auto& p : packets)
        v3Key = v3Key || (p.tag == 6 && p.body[0] == 3);
    EXPECT_TRUE(v3Key);
    Result listed = pgp({"-kv", "friends.pgp"});
    EXPECT_NE(listed.out.find("Carol Old"), std::string::npos) << listed.all();
    EXPECT_NE(listed.out.find("Bob Other"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 matching keys found."), std::string::npos) << listed.out;
    // The home's own rings are not touched.
    EXPECT_EQ(pgp({"-kv", "carol"}).code, 67);

    // Once more: nothing new, and the ring still holds both.
    Result again = pgp({"-ka", "both.pgp", "friends.pgp"}, "n\n");
    EXPECT_EQ(again.code, 0) << again.all();
    EXPECT_NE(again.out.find("No new keys"), std::string::npos) << again.out;
    EXPECT_NE(pgp({"-kv", "friends.pgp"}).out.find("2 matching keys found."), std::string::npos);
}

TEST_F(Pgp2Test, RecipientsOfBothKindsAreRefusedByName) {
    addCarol();
    writeAll(path("memo.txt"), "to both\n");
    Result mixed = pgp({"-e", "memo.txt", "carol", "bob", "+batchmode"});
    EXPECT_EQ(mixed.code, 21) << mixed.all();
    EXPECT_NE(mixed.out.find(carolId + " (Carol Old <carol@example.net>) is a PGP 2.x key"),
              std::string::npos)
        << mixed.out;
    EXPECT_NE(mixed.out.find("(Bob Other <bob@example.org>) is newer"), std::string::npos);
    EXPECT_FALSE(fileExists(path("memo.txt.pgp")));
    // A PGP 2.x key never signs for a newer recipient either.
    Result signer =
        pgp({"-es", "memo.txt", "bob", "-u", "carol", "+batchmode"}, withPass(kCarolPass));
    EXPECT_EQ(signer.code, 21) << signer.all();
    EXPECT_FALSE(fileExists(path("memo.txt.pgp")));
    // Without -u the newer key signs.
    Result plain = pgp({"-s", "memo.txt", "+batchmode"}, withPass(kAlicePass));
    EXPECT_EQ(plain.code, 0) << plain.all();
    EXPECT_EQ(plain.out.find(kNotice), std::string::npos);
}

TEST_F(Pgp2Test, WithoutGpg1OneSentenceSaysWhatIsMissing) {
    // A PATH holding gpg but not gpg1.
    const std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0700);
    for (const char* tool : {"gpg", "gpg-agent", "gpgconf"}) {
        const std::string found = "/usr/bin/" + std::string(tool);
        ASSERT_EQ(symlink(found.c_str(), (bin + "/" + tool).c_str()), 0);
    }
    Options o;
    o.env["PATH"] = bin;
    o.input = "n\n";
    Result r = pgp({"-ka", fixture("rocha.asc")}, o);
    EXPECT_EQ(count(r.out, "PGP 2.x keys need GnuPG 1.4: install the Debian package gnupg1"), 1u)
        << r.all();
    EXPECT_EQ(pgp({"-kv", "rocha"}).code, 67);
}

TEST_F(Pgp2Test, KeyCommandsWorkOnPgp2Keys) {
    addCarol();
    const std::string danDir = root + "/dan";
    mkdir(danDir.c_str(), 0700);
    const std::string dan =
        pgp2gen("keypair " + danDir + " --uid 'Dan Old <dan@example.net>' --pass d");
    ASSERT_EQ(dan.find("failed"), std::string::npos) << dan;
    ASSERT_EQ(pgp({"-ka", danDir + "/key.asc"}, "n\n").code, 0);

    // -kx, -kxa: the key as PGP 2.x wrote it, a version-3 key packet.
    ASSERT_EQ(pgp({"-kx", "dan", "out"}).code, 0);
    auto key = packetsOf(readAll(path("out.pgp")));
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(key[0].tag, 6);
    EXPECT_EQ(key[0].body[0], 3);
    ASSERT_EQ(pgp({"-kxa", "dan", "out"}).code, 0);
    EXPECT_NE(readAll(path("out.asc")).find("-----BEGIN PGP PUBLIC KEY BLOCK-----"),
              std::string::npos);
    ASSERT_EQ(pgp({"-kx", "carol", "mine", "secring.pgp"}).code, 0);
    auto secret = packetsOf(readAll(path("mine.pgp")));
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(secret[0].tag, 5);
    EXPECT_EQ(secret[0].body[0], 3);

    // -ks: Carol's PGP 2.x key certifies Dan's.
    Result ks = pgp({"-ks", "dan", "-u", "carol", "+batchmode"}, withPass(kCarolPass));
    EXPECT_EQ(ks.code, 0) << ks.all();
    Result sigs = pgp({"-kvv", "dan", "pubring.pgp"});
    EXPECT_NE(sigs.out.find("sig       " + carolId + "             Carol Old"), std::string::npos)
        << sigs.out;
    // A newer key cannot certify it.
    Result alice = pgp({"-ks", "dan", "-u", "alice", "+batchmode"}, withPass(kAlicePass));
    EXPECT_EQ(alice.code, 18) << alice.all();
    EXPECT_NE(alice.out.find("cannot certify each other"), std::string::npos) << alice.out;

    // -kd: disabled, then -kr: removed.
    Result off = pgp({"-kd", "dan"}, "y\n");
    EXPECT_EQ(off.code, 0) << off.all();
    EXPECT_NE(pgp({"-kv", "dan", "pubring.pgp"}).out.find("pub@ 1024/"), std::string::npos);
    Result kr = pgp({"-kr", "dan", "+force", "+batchmode"});
    EXPECT_EQ(kr.code, 0) << kr.all();
    EXPECT_EQ(pgp({"-kv", "dan", "pubring.pgp"}).code, 67);

    // -ke: a new pass phrase, kept in PGP 2.x's form (IDEA under MD5).
    Result ke = pgpOnTerminal({"-ke", "carol"},
                              {{"new user ID (y/N)?", "n"},
                               {"pass phrase (y/N)?", "y"},
                               {"Enter pass phrase:", "a newer pass"},
                               {"again:", "a newer pass"}},
                              {{"PGPPASS", kCarolPass}});
    EXPECT_EQ(ke.code, 0) << ke.all();
    ASSERT_EQ(pgp({"-kx", "carol", "renewed", "secring.pgp"}).code, 0);
    EXPECT_EQ(pgp2gen("sign " + path("renewed.pgp") + " 'a newer pass' " + path("out.asc") + " " +
                      path("x.sig") + " --detached"),
              "");

    // -kd of one's own key: the compromise certificate.
    Result revoked = pgpOnTerminal({"-kd", "carol"}, {{"revoke your public key", "y"}},
                                   {{"PGPPASS", "a newer pass"}});
    EXPECT_EQ(revoked.code, 0) << revoked.all();
    EXPECT_NE(pgp({"-kv", "carol"}).out.find("*** KEY REVOKED ***"), std::string::npos);
}

TEST_F(Pgp2Test, AWrongPassPhraseAndTheKeySizeInTheEnginesOwnWords) {
    const std::string made =
        pgp2gen("keypair " + old + " --bits 888 --uid 'Odd Size <odd@example.net>' --pass right");
    ASSERT_EQ(made.find("failed"), std::string::npos) << made;
    ASSERT_EQ(pgp({"-ka", old + "/secring.pgp"}, "n\n").code, 0);
    ASSERT_EQ(pgp({"-ka", old + "/pubring.pgp"}, "n\n").code, 0);
    writeAll(path("m.txt"), "to be signed\n");
    const char kOdd[] = "PGP 2.x key: 888-bit RSA and MD5 are weak today.";

    Result wrong = pgp({"-sa", "m.txt", "-u", "odd", "+batchmode"}, withPass("wrong"));
    EXPECT_EQ(wrong.code, 20) << wrong.all();
    EXPECT_EQ(count(wrong.out, "Error: Bad pass phrase."), 1u) << wrong.out;
    EXPECT_EQ(wrong.all().find("Bad passphrase"), std::string::npos) << wrong.all();
    EXPECT_EQ(wrong.all().find("Secret key not available"), std::string::npos) << wrong.all();
    EXPECT_EQ(count(wrong.out, kOdd), 1u) << wrong.out;
    EXPECT_EQ(wrong.out.find("1024-bit"), std::string::npos);

    ASSERT_EQ(pgp({"-ea", "m.txt", "odd", "+batchmode"}).code, 0);
    Result read = pgp({"m.txt.asc", "-o", "m.out", "+batchmode"}, withPass("wrong"));
    EXPECT_EQ(read.code, 31) << read.all();
    EXPECT_EQ(count(read.out, "Error: Bad pass phrase."), 1u) << read.out;
    EXPECT_EQ(read.all().find("Bad passphrase"), std::string::npos) << read.all();
    EXPECT_EQ(read.all().find("Secret key not available"), std::string::npos) << read.all();
    EXPECT_EQ(count(read.out, kOdd), 1u) << read.out;
}

// The GnuPG 1.4 side on a full disk: a PGP 2.x message read, and one written
// for a PGP 2.x key, replace no file and leave no temporary.
TEST_F(Pgp2Test, FullDiskKeepsTheOutputOfGnupg1) {
    addCarol();
    FullDisk disk(work);
    writeAll(path("letter"), randomBytes(150000, 11));
    ASSERT_EQ(
        pgp2gen("encrypt " + old + "/pubring.pgp " + path("letter") + " " + path("letter.pgp")),
        "");
    const std::string old = "kept as it was\n";
    writeAll(path("out"), old);
    disk.fill(0);
    const auto names = namesIn(work);
    Options o = withPass(kCarolPass);
    for (const auto& [k, v] : disk.env())
        o.env[k] = v;
    for (const auto& [args, code] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"letter.pgp", "-o", "out", "+force"}, 3},
             {{"-e", "letter", "carol", "-o", "out", "+force", "+batchmode"}, 21}}) {
        SCOPED_TRACE(args[0]);
        Result r = pgp(args, o);
        EXPECT_EQ(r.code, code) << r.all();
        EXPECT_TRUE(readAll(path("out")) == old) << "out changed";
        EXPECT_EQ(namesIn(work), names);
        EXPECT_NE(r.out.find("The disk is full."), std::string::npos) << r.all();
    }
}

namespace {

// A literal packet's time stamp (four bytes after its name) set to zero,
// for comparing packets made in different seconds.
std::string withoutTimeStamp(std::string raw) {
    const auto ctb = static_cast<unsigned char>(raw.at(0));
    const size_t header = (ctb & 3) == 3 ? 1 : 1 + (1u << (ctb & 3));
    const size_t nameLength = static_cast<unsigned char>(raw.at(header + 1));
    raw.replace(header + 2 + nameLength, 4, 4, '\0');
    return raw;
}

// gpg1's own literal packet in PGP 2.6.3's form, with PGP 2.x's length in
// place of the indeterminate one gpg1 gives text (whose length it learns
// only as it converts the line ends).
std::string withLength(std::string raw) {
    const auto ctb = static_cast<unsigned char>(raw.at(0));
    if ((ctb & 3) != 3)
        return raw;
    const uint64_t body = raw.size() - 1;
    std::string header(1, static_cast<char>(ctb & ~1));
    for (int shift = 24; shift >= 0; shift -= 8)
        header += static_cast<char>((body >> shift) & 0xFF);
    return header + raw.substr(1);
}

} // namespace

// The literal packet of a signed message is the one gpg1 itself writes, byte
// for byte but its time stamp: the length's form by the size, the name, the
// mode, and text's line ends made CRLF as gpg1 makes them.
TEST_F(Pgp2Test, LiteralPacketsOfPgp2MessagesAreGpg1sOwn) {
    addCarol();
    const std::string crs = std::string(300, 'r') + "\r\r\n\r\n\n  \t\r \n" + "\rend\r\r";
    struct Case {
        const char* what;
        const char* flags;
        std::string data;
        const char* gpg1Options;
    } cases[] = {
        {"empty, binary", "-s", "", ""},
        {"one byte", "-s", "x", ""},
        {"a body just under 256", "-s", std::string(240, 'b'), ""},
        {"a body just over 256", "-s", std::string(250, 'b'), ""},
        {"a body just under 65536", "-s", randomBytes(65500, 3), ""},
        {"a body over 65536", "-s", randomBytes(70000, 4), ""},
        {"text with every line end", "-st", crs, "--textmode"},
        {"text without a last line end", "-st", "one\ntwo  ", "--textmode"},
        {"empty text", "-st", "", "--textmode"},
        {"a text line as long as gpg1 takes", "-st", std::string(20476, 'l') + "\n", "--textmode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path("data.txt"), c.data);
        Result made =
            pgp({c.flags, "data.txt", "-u", "carol", "+batchmode", "+force"}, withPass(kCarolPass));
        ASSERT_EQ(made.code, 0) << made.all();
        auto packets = nestedPackets(readAll(path("data.txt.pgp")));
        ASSERT_EQ(tagsOf(packets), (std::vector<int>{8, 2, 11}));
        gpg1(std::string("--rfc1991 -z 0 --yes -o ") + path("gpg1.lit") + " " + c.gpg1Options +
             " --store " + path("data.txt"));
        EXPECT_TRUE(withoutTimeStamp(packets[2].raw) ==
                    withoutTimeStamp(withLength(readAll(path("gpg1.lit")))));
    }
    // "For your eyes only": text, named as gpg1 names it.
    writeAll(path("data.txt"), "seen, not kept\n");
    ASSERT_EQ(pgp({"-estm", "data.txt", "carol", "-u", "carol", "+batchmode", "+force"},
                  withPass(kCarolPass))
                  .code,
              0);
    const std::string listing = gpg1("--list-packets " + path("data.txt.pgp"));
    EXPECT_NE(listing.find("mode t (74), created "), std::string::npos) << listing;
    EXPECT_NE(listing.find(", name=\"_CONSOLE\",\n\traw data: 16 bytes"), std::string::npos)
        << listing;
    // From standard input the data bears the input's name, as gpg1 gives it.
    Result filtered = pgp({"-sf", "-u", "carol", "+batchmode"}, withPass(kCarolPass, "piped\n"));
    ASSERT_EQ(filtered.code, 0) << filtered.all();
    auto packets = nestedPackets(filtered.out);
    ASSERT_EQ(tagsOf(packets), (std::vector<int>{8, 2, 11}));
    writeAll(path("stdin"), "piped\n");
    gpg1("--rfc1991 -z 0 --yes -o " + path("gpg1.lit") + " --store " + path("stdin"));
    EXPECT_TRUE(withoutTimeStamp(packets[2].raw) ==
                withoutTimeStamp(withLength(readAll(path("gpg1.lit")))));
}

// A stage of a PGP 2.x message that fails or is killed: the command says so
// with its exit code, and neither the output nor a temporary is left.
TEST_F(Pgp2Test, AFailingStageOfAPgp2MessageLeavesNothing) {
    addCarol();
    writeAll(path("letter"), randomBytes(300000, 5));
    writeAll(path("long.txt"), "short\n" + std::string(30000, 'x') + "\n");
    const std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0700);
    struct Case {
        const char* what;
        const char* when; // the shell pattern of gpg1's arguments that fails
        const char* how;
        std::vector<std::string> args;
        int code;
        std::string says;
    } cases[] = {
        {"encryption killed",
         "*--encrypt*",
         "kill -9 $$",
         {"-e", "letter", "carol"},
         21,
         "gpg was stopped before it finished"},
        {"encryption fails",
         "*--encrypt*",
         "exit 2",
         {"-e", "letter", "carol"},
         21,
         "Encryption error."},
        {"signed, storing killed",
         "*--rfc1991*--no-literal*--store*",
         "kill -9 $$",
         {"-s", "letter", "-u", "carol"},
         20,
         "gpg was stopped before it finished"},
        {"signed and armoured, storing fails",
         "*--rfc1991*--no-literal*--store*",
         "exit 2",
         {"-sa", "letter", "-u", "carol"},
         20,
         "Signing error."},
        {"signed and encrypted, encryption killed",
         "*--encrypt*",
         "kill -15 $$",
         {"-es", "letter", "carol", "-u", "carol"},
         21,
         "gpg was stopped before it finished"},
        // gpg1 takes no text line longer than that; nor does the engine.
        {"a text line longer than gpg1 takes",
         "*--never-given*",
         "true",
         {"-et", "long.txt", "carol"},
         21,
         "A text line is longer than GnuPG 1.4 takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(bin + "/gpg1", std::string("#!/bin/sh\ncase \"$*\" in ") + c.when + ") " + c.how +
                                    " ;; esac\nPATH=${PATH#*:} exec gpg1 \"$@\"\n");
        chmod((bin + "/gpg1").c_str(), 0700);
        Options o = withPass(kCarolPass);
        o.env["PATH"] = bin + ":" + getenv("PATH");
        const auto names = namesIn(work);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "out", "+batchmode"});
        Result r = pgp(args, o);
        EXPECT_EQ(r.code, c.code) << r.all();
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.all();
        EXPECT_EQ(namesIn(work), names);
    }
}

// Messages larger than a piece of the compression, to two PGP 2.x keys, in
// every form: gpg1 and the engine read them back whole, the signature good.
TEST_F(Pgp2Test, LargePgp2MessagesToSeveralKeysReadBackInGpg1AndTheEngine) {
    addCarol();
    const std::string danDir = root + "/dan";
    mkdir(danDir.c_str(), 0700);
    ASSERT_EQ(
        pgp2gen("keypair " + danDir + " --uid 'Dan Old <dan@example.net>' --pass d").find("failed"),
        std::string::npos);
    ASSERT_EQ(pgp({"-ka", danDir + "/key.asc"}, "n\n").code, 0);
    std::string text;
    for (int n = 0; text.size() < 600000; ++n)
        text += "Line " + std::to_string(n) + " of a long letter for two old keys.\n";
    std::string binary = randomBytes(400000, 23) + text;
    writeAll(path("data.bin"), binary);
    writeAll(path("data.txt"), text);
    struct Form {
        const char* flags;
        const char* input;
        bool signing;
    } forms[] = {{"-e", "data.bin", false},  {"-ea", "data.bin", false},
                 {"-es", "data.bin", true},  {"-esa", "data.bin", true},
                 {"-et", "data.txt", false}, {"-esta", "data.txt", true}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.flags);
        const std::string msg = path("msg");
        Result made = pgp(
            {f.flags, f.input, "carol", "dan", "-u", "carol", "-o", msg, "+batchmode", "+force"},
            withPass(kCarolPass));
        ASSERT_EQ(made.code, 0) << made.all();
        const std::string& data = std::string(f.input) == "data.txt" ? text : binary;
        const std::string status = gpg1("--status-fd 1 -o " + path("gpg1.out") + " -d " + msg);
        EXPECT_TRUE(readAll(path("gpg1.out")) == data) << status;
        EXPECT_EQ(status.find("GOODSIG") != std::string::npos, f.signing) << status;
        unlink(path("gpg1.out").c_str());
        Result back = pgp({msg, "-o", "back", "+batchmode", "+force"}, withPass(kCarolPass));
        // (In batch mode a message without a good signature exits 1.)
        EXPECT_EQ(back.code, f.signing ? 0 : 1) << back.all();
        EXPECT_TRUE(readAll(path("back")) == data);
    }
    // From standard input, as a filter.
    Options piped = withPass(kCarolPass, binary);
    Result filtered = pgp({"-fes", "carol", "dan", "-u", "carol", "+batchmode"}, piped);
    ASSERT_EQ(filtered.code, 0) << filtered.err;
    writeAll(path("piped.pgp"), filtered.out);
    const std::string status =
        gpg1("--status-fd 1 -o " + path("gpg1.out") + " -d " + path("piped.pgp"));
    EXPECT_NE(status.find("GOODSIG"), std::string::npos) << status;
    EXPECT_TRUE(readAll(path("gpg1.out")) == binary);
}
