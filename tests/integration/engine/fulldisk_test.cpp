// Every command that writes, on a disk that fills: the file it would
// replace stays exactly as it was, no temporary is left, the message names
// the full disk and the exit code is PGP's for the operation.
#include "harness.h"

using namespace enginetest;

namespace {

std::string textOf(size_t bytes) {
    std::string text;
    for (size_t line = 0; text.size() < bytes; ++line)
        text += "Line " + std::to_string(line) + " of a letter that is long enough to matter.\n";
    return text;
}

struct WritingCommand {
    const char* what;
    std::vector<std::string> args;
    std::string kept; // the existing file the command would replace or add to
    int code;
    size_t room = 0;   // bytes the disk still takes
    bool pass = false; // Alice's pass phrase in PGPPASS
    std::string answers = "";
};

const std::string kOld = "precious, and not to be lost\n";

} // namespace

TEST_F(EngineTest, FullDiskKeepsEveryExistingOutput) {
    FullDisk disk(work);
    writeAll(path("big.txt"), randomBytes(150000, 19));
    ASSERT_EQ(pgp({"-e", "big.txt", "alice", "-o", "big.pgp"}).code, 0);
    ASSERT_EQ(pgp({"-ea", "big.txt", "alice", "-o", "big.asc"}).code, 0);
    ASSERT_EQ(pgp({"-s", "big.txt", "-o", "signed.pgp"}, withPass(kAlicePass)).code, 0);
    ASSERT_EQ(pgp({"-kxa", "alice", "alice.asc"}).code, 0);
    ASSERT_EQ(pgp({"-kx", "bob", "ring.pgp"}).code, 0);
    ASSERT_EQ(pgp({"-kx", "bob", "bobonly.pgp"}).code, 0);
    const std::string armour = readAll(path("big.asc"));
    // gpg writes the armour whole, then the engine cuts it into parts, each
    // with lines of its own: room for the one but not the other.
    const size_t forParts = armour.size() + 10;

    const std::vector<WritingCommand> commands = {
        {"decrypt", {"big.pgp", "-o", "out", "+force"}, "out", 3, 0, true},
        {"decrypt, cut off part way", {"big.pgp", "-o", "out", "+force"}, "out", 3, 57344, true},
        {"decrypt armour", {"big.asc", "-o", "out", "+force"}, "out", 3, 0, true},
        {"read a signed message", {"signed.pgp", "-o", "out", "+force"}, "out", 3},
        {"-b", {"-b", "signed.pgp", "-o", "out", "+force"}, "out", 3},
        {"-d", {"-d", "signed.pgp", "-o", "out", "+force"}, "out", 3},
        {"-e", {"-e", "big.txt", "alice", "-o", "out", "+force"}, "out", 21},
        {"-c", {"-c", "big.txt", "-o", "out", "+force"}, "out", 22},
        {"-s", {"-s", "big.txt", "-o", "out", "+force"}, "out", 20, 0, true},
        {"-sb", {"-sb", "big.txt", "-o", "out", "+force"}, "out", 20, 0, true},
        {"-a", {"-a", "big.pgp", "-o", "out", "+force"}, "out", 3},
        {"-a of plain data", {"-a", "big.txt", "-o", "out", "+force"}, "out", 3},
        {"-kxa", {"-kxa", "alice", "out", "+force"}, "out", 13},
        {"-ka into a ring", {"-ka", "alice.asc", "ring.pgp"}, "ring.pgp", 12, 0, false, "n\n"},
        {"ARMORLINES parts",
         {"-ea", "big.txt", "alice", "+armorlines=1000", "-o", "out.asc", "+force"},
         "out.as2",
         21,
         forParts},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        disk.release();
        writeAll(path("out"), kOld);
        writeAll(path("out.as1"), kOld);
        writeAll(path("out.as2"), kOld);
        writeAll(path("ring.pgp"), readAll(path("bobonly.pgp")));
        const std::string before = readAll(path(c.kept));
        disk.fill(c.room);
        const auto names = namesIn(work);
        Options o = c.pass ? withPass(kAlicePass, c.answers) : Options{};
        if (!c.pass)
            o.input = c.answers;
        o.env = disk.env();
        if (c.pass)
            o.env["PGPPASS"] = kAlicePass;
        if (std::string(c.what) == "-c") {
            o.env["PGPPASSFD"] = "3";
            o.descriptors[3] = "conventional\n";
        }
        Result r = pgp(c.args, o);
        EXPECT_EQ(r.code, c.code) << r.all();
        EXPECT_TRUE(readAll(path(c.kept)) == before) << c.kept << " changed";
        EXPECT_EQ(namesIn(work), names) << "a temporary is left, or a part written";
        EXPECT_NE(r.out.find("The disk is full."), std::string::npos) << r.all();
    }
}

// Adding to a file: a key file that takes one more key, and the backup of a
// secret key about to be removed. What fails part way is cut off again.
TEST_F(EngineTest, FullDiskCutsNoFileAddedTo) {
    ASSERT_EQ(pgp({"-kx", "bob", "keys.pgp"}).code, 0);
    const std::string keys = readAll(path("keys.pgp"));
    {
        FullDisk disk(path("keys.pgp"), true);
        disk.fill(100); // a tmpfs would take the key in the last page's slack
        Options o;
        o.env = disk.env();
        Result r = pgp({"-kx", "alice", "keys.pgp"}, o);
        EXPECT_EQ(r.code, 13) << r.all();
        EXPECT_NE(r.out.find("The disk is full."), std::string::npos) << r.all();
        EXPECT_EQ(readAll(path("keys.pgp")), keys);
    }
    const std::string backup = home + "/secring.bak";
    writeAll(backup, kOld);
    FullDisk disk(backup, true);
    disk.fill(100);
    Options o = withPass(kAlicePass, "y\n");
    for (const auto& [k, v] : disk.env())
        o.env[k] = v;
    Result r = pgp({"-kr", "alice", "+force"}, o);
    EXPECT_EQ(r.code, 16) << r.all();
    EXPECT_NE(r.out.find("the secret key is not removed"), std::string::npos) << r.all();
    EXPECT_NE(r.out.find("The disk is full."), std::string::npos) << r.all();
    EXPECT_EQ(readAll(backup), kOld);
    EXPECT_EQ(pgp({"-kv", "alice", "secring.pgp"}).code, 0);
}

// Standard output on a full disk: said, and a failure.
TEST_F(EngineTest, FullStandardOutput) {
    Options o;
    o.outputTo = "/dev/full";
    Result key = pgp({"-kxaf", "alice"}, o);
    EXPECT_EQ(key.code, 13);
    writeAll(path("f.txt"), textOf(100000));
    Result cipher = pgp({"-feat", "alice"}, [&] {
        Options p = o;
        p.input = readAll(path("f.txt"));
        return p;
    }());
    EXPECT_EQ(cipher.code, 21);
}
