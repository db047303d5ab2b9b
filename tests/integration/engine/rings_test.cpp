// The home's rings as PGP 2.x keeps them: a home PGP 2.x left works as it
// is and stays readable by PGP 2.x's tools, and pubring.pgp and secring.pgp
// hold every key the engine holds, for the programs that read them.
#include "harness.h"

#include "engine/packets/packets.h"
#include "engine/packets/ringfile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace enginetest;

namespace {

const char kRingReader[] = "/usr/lib/mutt/mutt_pgpring";
const char kNoSecretPart[] = "\xff\x00\x65\x00GNU\x01";

// The key ids (16 hex digits) a mail program's ring reader lists from the
// home's rings, "pub:KEYID" and "sec:KEYID" for keys, "sub:"/"ssb:" for
// subkeys; empty when the reader is not installed.
std::vector<std::string> listedByRingReader(const std::string& home, bool secret) {
    std::vector<std::string> ids;
    if (access(kRingReader, X_OK) != 0)
        return ids;
    const std::string listing = commandOutput("PGPPATH=" + home + " " + kRingReader +
                                              (secret ? " -s" : "") + " -2 2>/dev/null");
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        // pub:f:888:1:0C9E0B1B197E77B9:...
        std::vector<std::string> fields;
        for (size_t from = 0, colon; from <= line.size(); from = colon + 1) {
            colon = line.find(':', from);
            if (colon == std::string::npos)
                colon = line.size();
            fields.push_back(line.substr(from, colon - from));
        }
        if (fields.size() > 4)
            ids.push_back(fields[0] + ":" + fields[4]);
    }
    return ids;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    for (const auto& i : list)
        if (i == item)
            return true;
    return false;
}

// Whether `ring` is in PGP 2.x's public ring form for its version-3 keys:
// old-format headers with a length, and a one-byte trust packet after the
// key, each user ID and each signature.
::testing::AssertionResult inPgp2Form(const std::string& ring) {
    auto blocks = pgpengine::splitRing(ring);
    if (!blocks)
        return ::testing::AssertionFailure() << "not a key ring";
    for (const auto& b : *blocks) {
        if (!b.pgp2())
            continue;
        auto packets = pgpengine::readPackets(b.raw);
        if (!packets)
            return ::testing::AssertionFailure() << "a block cannot be read";
        for (size_t i = 0; i < packets->size(); ++i) {
            const auto& p = (*packets)[i];
            const auto ctb = static_cast<unsigned char>(p.raw.at(0));
            if ((ctb & 0xC0) != 0x80 || (ctb & 3) == 3)
                return ::testing::AssertionFailure() << "packet " << p.tag << " in the new format";
            const bool wantsTrust = p.tag == 6 || p.tag == 13 || p.tag == 2;
            if (!wantsTrust)
                continue;
            if (i + 1 >= packets->size() || (*packets)[i + 1].tag != 12 ||
                (*packets)[i + 1].body.size() != 1)
                return ::testing::AssertionFailure() << "packet " << p.tag << " lacks its trust";
        }
    }
    return ::testing::AssertionSuccess();
}

// How many processes wait in /proc/locks for a lock on inode `inode`.
size_t waitersOn(ino_t inode) {
    std::istringstream locks(readAll("/proc/locks"));
    const std::string at = ":" + std::to_string(inode) + " ";
    size_t waiting = 0;
    for (std::string line; std::getline(locks, line);)
        waiting += line.find("-> FLOCK") != std::string::npos && line.find(at) != std::string::npos;
    return waiting;
}

// A newer key of its own, made by gpg in `dir`, ASCII-armoured into `file`.
bool newerKey(const std::string& dir, const std::string& name, const std::string& file) {
    mkdir(dir.c_str(), 0700);
    const std::string gpg = "gpg --homedir '" + dir + "' --batch --quiet ";
    return system((gpg + "--passphrase '' --quick-gen-key '" + name +
                   "' ed25519 sign never 2>/dev/null && " + gpg + "--armor --export > '" + file +
                   "'")
                      .c_str()) == 0 &&
           !readAll(file).empty();
}

class RingsTest : public EngineTest {
protected:
    // Runs pgp2gen; its first output line ("KEYID16 FINGERPRINT").
    std::string pgp2gen(const std::string& args) {
        return commandOutput(std::string(PGP2GEN_BINARY) + " " + args + " 2>&1");
    }
    // A home as PGP 2.x leaves it: pubring.pgp and secring.pgp of Carol's
    // version-3 key, nothing else.
    std::string pgp2Home() {
        const std::string dir = root + "/pgp2home";
        mkdir(dir.c_str(), 0700);
        const std::string made = pgp2gen("keypair " + dir +
                                         " --bits 888 --uid 'Carol Old <carol@example.net>'"
                                         " --pass password");
        carolId = made.substr(0, 16);
        unlink((dir + "/key.asc").c_str());
        return dir;
    }
    std::string carolId;
};

} // namespace

TEST_F(RingsTest, AHomePgp2LeftWorksAsItIsAndStaysAsItWas) {
    useHome(pgp2Home());
    const std::string pubring = readAll(home + "/pubring.pgp");
    const std::string secring = readAll(home + "/secring.pgp");
    ASSERT_FALSE(pubring.empty());

    Result listed = pgp({"-kv"});
    EXPECT_EQ(listed.code, 0) << listed.all();
    EXPECT_NE(listed.out.find(" 888/" + carolId.substr(8) + " "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("1 matching key found."), std::string::npos) << listed.out;
    Result fingerprint = pgp({"-kvc", "carol"});
    EXPECT_EQ(fingerprint.code, 0) << fingerprint.all();
    EXPECT_NE(fingerprint.out.find("Key fingerprint ="), std::string::npos) << fingerprint.out;

    writeAll(path("m.txt"), "for Carol\n");
    Result encrypted = pgp({"-ea", "m.txt", "carol", "+batchmode"});
    ASSERT_EQ(encrypted.code, 0) << encrypted.all();
    Result read = pgp({"m.txt.asc", "-o", "m.out"}, withPass("password"));
    EXPECT_EQ(read.code, 0) << read.all();
    EXPECT_EQ(readAll(path("m.out")), "for Carol\n");
    Result signedMessage = pgp({"-sa", "m.txt", "+batchmode", "+force"}, withPass("password"));
    ASSERT_EQ(signedMessage.code, 0) << signedMessage.all();
    Result checked = pgp({"m.txt.asc", "-o", "m.chk", "+batchmode"});
    EXPECT_EQ(checked.code, 0) << checked.all();
    EXPECT_NE(checked.out.find("Good signature from user \"Carol Old <carol@example.net>\"."),
              std::string::npos)
        << checked.out;
    Result extracted = pgp({"-kxa", "carol", "carol.asc"});
    EXPECT_EQ(extracted.code, 0) << extracted.all();
    EXPECT_NE(readAll(path("carol.asc")).find("BEGIN PGP PUBLIC KEY BLOCK"), std::string::npos);

    // Only used, PGP 2.x's rings are as they were, byte for byte, trust
    // packets and all.
    EXPECT_EQ(readAll(home + "/pubring.pgp"), pubring);
    EXPECT_EQ(readAll(home + "/secring.pgp"), secring);

    // Certifying another PGP 2.x key changes that key's block only, and
    // the ring keeps PGP 2.x's form.
    const std::string other = root + "/dave";
    mkdir(other.c_str(), 0700);
    pgp2gen("keypair " + other + " --uid 'Dave Old <dave@example.net>' --pass d");
    ASSERT_EQ(pgp({"-ka", other + "/pubring.pgp"}, "n\n").code, 0);
    Result certified = pgp({"-ks", "dave", "-u", "carol", "+batchmode"}, withPass("password"));
    EXPECT_EQ(certified.code, 0) << certified.all();
    Result sigs = pgp({"-kvv", "dave"});
    EXPECT_NE(sigs.out.find("Carol Old"), std::string::npos) << sigs.out;
    const std::string after = readAll(home + "/pubring.pgp");
    EXPECT_EQ(after.compare(0, pubring.size(), pubring), 0) << "Carol's block changed";
    EXPECT_TRUE(inPgp2Form(after));

    auto pub = listedByRingReader(home, false);
    auto sec = listedByRingReader(home, true);
    if (access(kRingReader, X_OK) == 0) {
        EXPECT_TRUE(has(pub, "pub:" + carolId)) << ::testing::PrintToString(pub);
        EXPECT_EQ(pub.size(), 2u) << ::testing::PrintToString(pub);
        EXPECT_EQ(sec, std::vector<std::string>{"sec:" + carolId});
    }
}

TEST_F(RingsTest, TheRingsListEveryKeyAndNoSecretOfGnupg2) {
    // Alice's home: her newer key pair and Bob's public key; then Carol's
    // PGP 2.x key pair beside them.
    const std::string dir = pgp2Home();
    ASSERT_EQ(pgp({"-ka", dir + "/secring.pgp"}, "n\n").code, 0);
    ASSERT_EQ(pgp({"-ka", dir + "/pubring.pgp"}, "n\n").code, 0);
    Result all = pgp({"-kv"});
    EXPECT_NE(all.out.find("3 matching keys found."), std::string::npos) << all.out;

    auto ring = pgpengine::splitRing(readAll(home + "/pubring.pgp"));
    ASSERT_TRUE(ring);
    size_t newer = 0, old = 0;
    for (const auto& b : *ring)
        (b.pgp2() ? old : newer) += b.newer() || b.pgp2();
    EXPECT_EQ(newer, 2u);
    EXPECT_EQ(old, 1u);
    EXPECT_TRUE(inPgp2Form(readAll(home + "/pubring.pgp")));

    // secring.pgp: Carol's key as PGP 2.x keeps it, Alice's as a stub whose
    // secret half is the "kept elsewhere" marker and nothing more.
    auto secret = pgpengine::splitRing(readAll(home + "/secring.pgp"));
    ASSERT_TRUE(secret);
    ASSERT_EQ(secret->size(), 2u);
    const std::string marker(kNoSecretPart, 8);
    size_t stubs = 0;
    for (const auto& b : *secret) {
        EXPECT_TRUE(b.secret);
        if (!b.newer())
            continue;
        ++stubs;
        auto packets = pgpengine::readPackets(b.raw);
        ASSERT_TRUE(packets);
        for (const auto& p : *packets)
            if (p.tag == 5 || p.tag == 7) {
                ASSERT_GT(p.body.size(), marker.size());
                EXPECT_EQ(p.body.substr(p.body.size() - marker.size()), marker);
            }
    }
    EXPECT_EQ(stubs, 1u);
    struct stat st;
    ASSERT_EQ(stat((home + "/secring.pgp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    if (access(kRingReader, X_OK) == 0) {
        auto pub = listedByRingReader(home, false);
        auto sec = listedByRingReader(home, true);
        EXPECT_TRUE(has(pub, "pub:" + carolId)) << ::testing::PrintToString(pub);
        EXPECT_EQ(std::count_if(pub.begin(), pub.end(),
                                [](const std::string& s) { return s.rfind("pub:", 0) == 0; }),
                  3)
            << ::testing::PrintToString(pub);
        EXPECT_TRUE(has(sec, "sec:" + carolId)) << ::testing::PrintToString(sec);
        EXPECT_EQ(std::count_if(sec.begin(), sec.end(),
                                [](const std::string& s) { return s.rfind("sec:", 0) == 0; }),
                  2)
            << ::testing::PrintToString(sec);
    }

    // A newer key removed goes from pubring.pgp; PGP 2.x's stays.
    Result removed = pgp({"-kr", "bob", "+force", "+batchmode"});
    ASSERT_EQ(removed.code, 0) << removed.all();
    ring = pgpengine::splitRing(readAll(home + "/pubring.pgp"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->size(), 2u);
    EXPECT_EQ(readAll(home + "/pubring.pgp").find("Bob Other"), std::string::npos);
    EXPECT_NE(readAll(home + "/pubring.pgp").find("Carol Old"), std::string::npos);
}

TEST_F(RingsTest, KeysOfAnEarlierLayoutAreBroughtIntoTheRings) {
    // Before, GnuPG 2 worked on pubring.pgp itself and gpg1 kept PGP 2.x's
    // keys on rings of its own in gnupg1/.
    const std::string dir = pgp2Home();
    unlink((home + "/gnupg/pubring.gpg").c_str());
    mkdir((home + "/gnupg1").c_str(), 0700);
    writeAll(home + "/gnupg1/pubring.gpg", readAll(dir + "/pubring.pgp"));
    writeAll(home + "/gnupg1/secring.gpg", readAll(dir + "/secring.pgp"));

    Result all = pgp({"-kv"});
    EXPECT_EQ(all.code, 0) << all.all();
    EXPECT_NE(all.out.find("3 matching keys found."), std::string::npos) << all.out;
    EXPECT_NE(readAll(home + "/pubring.pgp").find("Carol Old"), std::string::npos);
    EXPECT_TRUE(fileExists(home + "/gnupg1/pubring.gpg.moved"));
    EXPECT_FALSE(fileExists(home + "/gnupg1/pubring.gpg"));
    writeAll(path("m.txt"), "signed\n");
    EXPECT_EQ(pgp({"-s", "m.txt", "-u", "carol", "+batchmode"}, withPass("password")).code, 0);
    EXPECT_EQ(
        pgp({"-s", "m.txt", "-u", "alice", "+batchmode", "+force"}, withPass(kAlicePass)).code, 0);
}

TEST_F(RingsTest, RunsAtOnceWaitForEachOtherToUpdateTheRings) {
    ASSERT_TRUE(newerKey(root + "/dora", "Dora New <dora@example.net>", path("dora.asc")));
    ASSERT_TRUE(newerKey(root + "/eric", "Eric New <eric@example.net>", path("eric.asc")));
    ASSERT_EQ(pgp({"-kv"}).code, 0); // the rings in their form before the runs

    // Holding the rings' lock as a run in the middle of its update would:
    // both runs wait for it, and then each adds its key in its turn.
    const int dir = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    ASSERT_EQ(flock(dir, LOCK_EX), 0);
    struct stat st;
    ASSERT_EQ(fstat(dir, &st), 0);
    std::atomic<int> finished{0};
    Result dora, eric;
    std::thread first([&] {
        dora = pgp({"-ka", "dora.asc"}, "n\n");
        ++finished;
    });
    std::thread second([&] {
        eric = pgp({"-ka", "eric.asc"}, "n\n");
        ++finished;
    });
    while (finished == 0 && waitersOn(st.st_ino) < 2)
        usleep(10000);
    const bool bothWaited = finished == 0;
    const std::string duringTheLock = readAll(home + "/pubring.pgp");
    close(dir);
    first.join();
    second.join();

    EXPECT_TRUE(bothWaited) << "a run went on while the rings were locked";
    EXPECT_EQ(duringTheLock.find("Dora New"), std::string::npos);
    EXPECT_EQ(dora.code, 0) << dora.all();
    EXPECT_EQ(eric.code, 0) << eric.all();
    const std::string pubring = readAll(home + "/pubring.pgp");
    EXPECT_NE(pubring.find("Dora New"), std::string::npos);
    EXPECT_NE(pubring.find("Eric New"), std::string::npos);
    auto listed = listedByRingReader(home, false);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const std::string& k) { return k.rfind("pub:", 0) == 0; }),
              4)
        << "Alice, Bob, Dora and Eric";
}

TEST_F(RingsTest, APgp2KeyPairRemovedIsReportedRemoved) {
    useHome(pgp2Home());
    ASSERT_EQ(pgp({"-kv"}).code, 0);
    Result removed = pgp({"-kr", "carol"}, "y\ny\n");
    EXPECT_EQ(removed.code, 0) << removed.all();
    EXPECT_NE(removed.out.find("Key removed from key ring."), std::string::npos) << removed.out;
    EXPECT_EQ(readAll(home + "/pubring.pgp").find("Carol Old"), std::string::npos);
    EXPECT_TRUE(listedByRingReader(home, true).empty());
    EXPECT_NE(readAll(home + "/secring.bak").find("Carol Old"), std::string::npos);
    EXPECT_NE(pgp({"-kv"}).out.find("0 matching keys found."), std::string::npos);
}
