// The key listing (-kv, -kvc) reads the home's newer keys from GnuPG 2's ring
// and trust database itself where it can be certain of what gpg would list,
// and asks gpg otherwise: either way the listing is the same, byte for byte.
// A gpg.conf of the user's own makes every listing gpg's, which gives what
// the engine's own reading is held against.
#include "harness.h"

#include "engine/packets/packets.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;
using namespace pgpengine;

namespace {

class ListingTest : public EngineTest {
protected:
    void TearDown() override {
        // The agent gpg started for the maker's home goes with the test.
        if (fileExists(root + "/maker"))
            system(("gpgconf --homedir '" + root + "/maker' --kill gpg-agent >/dev/null 2>&1")
                       .c_str());
        EngineTest::TearDown();
    }
    // gpg in a home of its own, where keys are made to be brought over.
    bool maker(const std::string& args) {
        const std::string dir = root + "/maker";
        mkdir(dir.c_str(), 0700);
        return system(("gpg --homedir '" + dir + "' --batch --quiet --passphrase '' " + args +
                       " 2>/dev/null")
                          .c_str()) == 0;
    }
    std::string makerFingerprint(const std::string& name) {
        std::string listing = commandOutput("gpg --homedir '" + root +
                                            "/maker' --with-colons --list-keys '" + name + "'");
        size_t fpr = listing.find("\nfpr:");
        return fpr == std::string::npos ? "" : listing.substr(fpr + 13, 40);
    }
    // A key of the maker's with an encryption subkey, exported (binary) to `file`.
    bool makeKey(const std::string& name, const std::string& algorithm, const std::string& subkey,
                 const std::string& file, const std::string& extra = "") {
        if (!maker(extra + " --quick-gen-key '" + name + "' " + algorithm + " sign never"))
            return false;
        const std::string fpr = makerFingerprint(name);
        return !fpr.empty() &&
               (subkey.empty() || maker("--quick-add-key " + fpr + " " + subkey + " encr never")) &&
               maker("--export " + fpr + " > '" + file + "'");
    }
    // What the engine lists for `args`, and what it asked gpg to list: the
    // fingerprints given to its listing (" 'FPR' 'FPR'", "" for all keys),
    // nullopt when it asked for no listing.
    std::pair<Result, std::optional<std::string>> listed(const std::vector<std::string>& args) {
        const std::string trace = path("trace");
        unlink(trace.c_str());
        Options o;
        o.env["PGP_ENGINE_TRACE"] = trace;
        Result r = pgp(args, o);
        // gpg1 lists the PGP 2.x keys either way.
        std::optional<std::string> asked;
        std::istringstream lines(fileExists(trace) ? readAll(trace) : "");
        const std::string listing = "'--list-keys' '--'";
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("gpg-argv: 'gpg' ", 0) == 0 && line.find(listing) != std::string::npos)
                asked = line.substr(line.find(listing) + listing.size());
        return {r, asked};
    }
    // -kv and -kvc, read from the rings with the keys `checked` listed by
    // gpg (in ring order), beside the same listings made by gpg alone.
    void expectListedAsGpgLists(const std::vector<std::string>& checked) {
        std::string fingerprints;
        for (const std::string& f : checked)
            fingerprints += " '" + f + "'";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-kv"}, {"-kvc"}, {"-kv", "pubring.pgp"}}) {
            SCOPED_TRACE(args.front());
            auto [own, asked] = listed(args);
            if (checked.empty())
                EXPECT_FALSE(asked) << *asked;
            else
                EXPECT_EQ(asked.value_or("(nothing)"), fingerprints);
            writeAll(home + "/gnupg/gpg.conf", "");
            auto [byGpg, allAsked] = listed(args);
            unlink((home + "/gnupg/gpg.conf").c_str());
            EXPECT_EQ(allAsked.value_or("(nothing)"), "");
            EXPECT_EQ(own.code, byGpg.code);
            EXPECT_EQ(own.out, byGpg.out);
        }
    }
    // Appends `block` to the home's pubring.pgp, from which the next run
    // takes it into GnuPG 2's ring as it stands.
    void addToPubring(const std::string& block) {
        writeAll(home + "/pubring.pgp", readAll(home + "/pubring.pgp") + block);
    }
};

// `key` (one binary key block) with each user ID packet's body replaced by
// `userId`, or left out with the signature after it when `userId` is null.
std::string withUserId(const std::string& key, const std::string* userId) {
    auto packets = readPackets(key);
    std::string out;
    bool dropSignature = false;
    for (const Packet& p : packets.value_or(std::vector<Packet>{})) {
        if (p.tag == kTagUserId && !userId) {
            dropSignature = true;
            continue;
        }
        if (p.tag == kTagSignature && dropSignature) {
            dropSignature = false;
            continue;
        }
        if (p.tag == kTagUserId)
            out += std::string(1, '\xb4') + static_cast<char>(userId->size()) + *userId;
        else
            out += p.raw;
    }
    return out;
}

} // namespace

TEST_F(ListingTest, KeysReadFromTheRingsListAsGpgListsThem) {
    // Keys of every kind the listing reads, one expired, one disabled, one
    // certified by Alice.
    const std::vector<std::vector<std::string>> kinds = {
        {"Dee Dsa <dee@example.org>", "dsa1024", "elg1024"},
        {"Nia Nist <nia@example.org>", "nistp256", "nistp256"},
        {"Nia Nist <nia384@example.org>", "nistp384", ""},
        {"Nia Nist <nia521@example.org>", "nistp521", "nistp521"},
        {"Bria Brainpool <bria@example.org>", "brainpoolP256r1", "brainpoolP256r1"},
        {"Kai Koblitz <kai@example.org>", "secp256k1", ""},
        {"Eddie Edwards <eddie@example.org>", "ed25519", "cv25519"},
        {"Ray Rsa <ray@example.org>", "rsa1024", "rsa1024"},
    };
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string file = root + "/kind" + std::to_string(i) + ".gpg";
        ASSERT_TRUE(makeKey(kinds[i][0], kinds[i][1], kinds[i][2], file)) << kinds[i][0];
        ASSERT_EQ(pgp({"-ka", file}, "n\n").code, 0) << kinds[i][0];
    }
    ASSERT_TRUE(makeKey("Old Timer <old@example.org>", "ed25519", "", root + "/old.gpg",
                        "--faked-system-time 20200101T000000") &&
                maker("--faked-system-time 20200101T000000 --quick-set-expire " +
                      makerFingerprint("old@example.org") + " 1d"));
    ASSERT_TRUE(maker("--export old@example.org > '" + root + "/old.gpg'"));
    ASSERT_EQ(pgp({"-ka", root + "/old.gpg"}, "n\n").code, 0);
    ASSERT_EQ(pgp({"-kd", "bob"}, "y\n").code, 0);
    ASSERT_EQ(pgp({"-ks", "ray", "-u", "alice", "+batchmode"}, withPass(kAlicePass)).code, 0);

    // Blocks gpg never imports but lists where a ring holds them: a user ID
    // of odd bytes (its self-signature no longer matches), a key without
    // one.
    ASSERT_TRUE(makeKey("Odd <odd@example.org>", "ed25519", "", root + "/odd.gpg"));
    std::string odd;
    for (int c = 0; c < 0x20; ++c)
        odd += static_cast<char>(c);
    odd += "\x7f:\\x41\\ \x80\xff end";
    addToPubring(withUserId(readAll(root + "/odd.gpg"), &odd));
    ASSERT_TRUE(makeKey("Nobody <nobody@example.org>", "ed25519", "cv25519", root + "/none.gpg"));
    addToPubring(withUserId(readAll(root + "/none.gpg"), nullptr));

    // A PGP 2.x key beside them, which gpg1 lists after them.
    const std::string old = root + "/pgp2";
    mkdir(old.c_str(), 0700);
    commandOutput(std::string(PGP2GEN_BINARY) + " keypair " + old +
                  " --bits 768 --uid 'Carol Old <carol@example.net>' --pass x 2>&1");
    ASSERT_EQ(pgp({"-ka", old + "/pubring.pgp"}, "n\n").code, 0);

    Result all = pgp({"-kv"});
    EXPECT_NE(all.out.find("14 matching keys found."), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("pub@"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("\\0\x01\x02\x03\x04\x05\x06\x07\\b\t\\n\\v\\f\\r\x0e"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("\x7f:\\x41\\ \x80\xff end"), std::string::npos);
    EXPECT_NE(all.out.find(" 768/"), std::string::npos) << all.out;
    expectListedAsGpgLists({});
    const std::string pubring = readAll(home + "/pubring.pgp");
    const std::string apart = readAll(home + "/gnupg/pubring.gpg");
    listed({"-kv"});
    EXPECT_EQ(readAll(home + "/pubring.pgp"), pubring);
    EXPECT_EQ(readAll(home + "/gnupg/pubring.gpg"), apart);

    // A key with several user IDs, whose first gpg chooses, and a revoked
    // one, which only gpg can tell: gpg lists those two.
    const std::string eddie = makerFingerprint("eddie@example.org");
    ASSERT_TRUE(maker("--quick-add-uid " + eddie + " 'Eddie at home <eddie@example.net>'"));
    ASSERT_TRUE(maker("--quick-add-uid " + eddie + " 'Ed'"));
    ASSERT_TRUE(maker("--export " + eddie + " > '" + root + "/eddie.gpg'"));
    ASSERT_EQ(pgp({"-ka", root + "/eddie.gpg"}, "n\n").code, 0);
    ASSERT_TRUE(makeKey("Rev Oked <rev@example.org>", "ed25519", "", root + "/rev.gpg"));
    const std::string rev = makerFingerprint("rev@example.org");
    // gpg keeps the certificate with its armour lines guarded by a colon.
    ASSERT_EQ(system(("sed 's/^:-----/-----/' '" + root + "/maker/openpgp-revocs.d/" + rev +
                      ".rev' > '" + root + "/rev.asc'")
                         .c_str()),
              0);
    ASSERT_TRUE(maker("--import '" + root + "/rev.asc'"));
    ASSERT_TRUE(maker("--export " + rev + " > '" + root + "/rev.gpg'"));
    ASSERT_EQ(pgp({"-ka", root + "/rev.gpg"}, "n\n").code, 0);
    Result checked = pgp({"-kv"});
    EXPECT_NE(checked.out.find("*** KEY REVOKED ***"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("                              Ed\n"), std::string::npos);
    expectListedAsGpgLists({eddie, rev});
}
