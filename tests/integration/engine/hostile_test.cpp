// Hostile and huge input: every file ends in one message and PGP's exit code,
// in bounded memory.
#include "harness.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string be32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

std::string nestedStored(int levels) {
    std::string out;
    for (int i = 0; i < levels; ++i)
        out += std::string("\xA3\x00", 2); // compressed, stored, to the end
    return out + std::string("\xCB\x08"
                             "b\x01"
                             "f\0\0\0\0x",
                             10);
}

std::string zerosBomb() {
    std::ifstream in(std::string(ENGINE_TEST_DATA) + "/zeros-1g.bz2", std::ios::binary);
    std::string bzip2((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::string("\xA3\x03", 2) + bzip2; // BZIP2 of a gigabyte of zeros
}

// Random bytes written a block at a time; their checksum.
uint64_t writeRandomFile(const std::string& path, size_t megabytes) {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    uint64_t x = 0x2545F4914F6CDD1Dull, sum = 0;
    for (size_t i = 0; i < megabytes; ++i) {
        for (size_t j = 0; j < block.size(); j += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            std::memcpy(&block[j], &x, 8);
            sum = sum * 31 + x;
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return sum;
}

uint64_t checksum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    uint64_t sum = 0, x;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount()) {
        for (size_t j = 0; j + 8 <= static_cast<size_t>(in.gcount()); j += 8) {
            std::memcpy(&x, &block[j], 8);
            sum = sum * 31 + x;
        }
    }
    return sum;
}

// withPass, with the engine reporting its time and memory.
Options timedWithPass(const char* pass) {
    Options o = withPass(pass);
    o.env["PGP_ENGINE_TIMING"] = "1";
#ifdef VELUM_SANITIZED
    // AddressSanitizer keeps freed memory resident (its quarantine, 256 MB)
    // to catch later uses of it: an engine that reads a big input a line at
    // a time would then seem to hold it all, and gpg, forked from it, too.
    const char* given = getenv("ASAN_OPTIONS");
    o.env["ASAN_OPTIONS"] = std::string(given ? given : "") + ":quarantine_size_mb=0";
#endif
    return o;
}

// The peak resident memory of the engine and of its largest gpg run, in kB,
// as PGP_ENGINE_TIMING reports them.
struct Peaks {
    long engineKb = -1, gpgKb = -1;
};

Peaks peaksOf(const Result& r) {
    Peaks p;
    auto at = r.err.find("engine-timing:");
    if (at != std::string::npos) {
        auto engine = r.err.find(" peak-kb=", at), gpg = r.err.find("gpg-peak-kb=", at);
        if (engine != std::string::npos && gpg != std::string::npos) {
            p.engineKb = std::atol(r.err.c_str() + engine + 9);
            p.gpgKb = std::atol(r.err.c_str() + gpg + 12);
        }
    }
    return p;
}

const long kLimitKb = 64 * 1024;

void expectSmall(const Result& r, const std::string& what) {
    Peaks p = peaksOf(r);
    EXPECT_GT(p.engineKb, 0) << what << ": no figures in\n" << r.err;
    EXPECT_LT(p.engineKb, kLimitKb) << what;
    EXPECT_LT(p.gpgKb, kLimitKb) << what;
}

} // namespace

// The engine once read the whole ciphertext into memory several times over
// (a gigabyte took four); now gpg reads the file and the engine only its
// first packets, so no process of a decrypt comes near the file's size.
TEST_F(EngineTest, DecryptingABigFileKeepsEveryProcessSmall) {
    const size_t megabytes = 80;
    const uint64_t sum = writeRandomFile(path("big.bin"), megabytes);
    ASSERT_EQ(pgp({"-e", "big.bin", "alice"}).code, 0);
    ASSERT_EQ(pgp({"-ea", "big.bin", "alice"}).code, 0);
    unlink(path("big.bin").c_str());

    Result binary = pgp({"big.bin.pgp", "-o", "back.bin"}, timedWithPass(kAlicePass));
    EXPECT_EQ(binary.code, 0) << binary.all();
    EXPECT_EQ(checksum(path("back.bin")), sum);
    expectSmall(binary, "binary");
    unlink(path("back.bin").c_str());

    // Armoured, to standard output (the harness puts it in a file).
    Options o = timedWithPass(kAlicePass);
    Result armored = pgp({"big.bin.asc", "-o", "-"}, o);
    EXPECT_EQ(armored.code, 0) << armored.err;
    EXPECT_EQ(armored.out.size(), megabytes << 20);
    expectSmall(armored, "armoured");
}

// Outside decryption too the engine reads a big input in pieces: the text
// test of -t looks at the start of the file, and a detached signature's
// second try, on the text without its trailing blanks, writes that text a
// block at a time.
TEST_F(EngineTest, BigTextInputsKeepTheEngineSmall) {
    const size_t megabytes = 80;
    {
        std::ofstream out(path("big.txt"), std::ios::binary);
        std::string line = "a line of a long text, with blanks at its end  \n";
        std::string block;
        while (block.size() < (1u << 20))
            block += line;
        for (size_t i = 0; i < megabytes; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    Result e = pgp({"-et", "big.txt", "alice"}, timedWithPass(kAlicePass));
    EXPECT_EQ(e.code, 0) << e.all();
    EXPECT_EQ(e.out.find("not a pure text file"), std::string::npos) << e.out;
    expectSmall(e, "-et");

    writeAll(path("other.txt"), "another text\n");
    ASSERT_EQ(pgp({"-sbt", "other.txt", "-u", "alice"}, withPass(kAlicePass)).code, 0);
    Result check = pgp({"other.txt.sig", "big.txt"}, timedWithPass(kAlicePass));
    EXPECT_NE(check.out.find("Bad signature"), std::string::npos) << check.all();
    expectSmall(check, "a detached signature's second try");
}

// -a of a big binary message armours it a piece at a time.
TEST_F(EngineTest, ArmouringABigMessageKeepsTheEngineSmall) {
    const size_t megabytes = 40;
    const uint64_t sum = writeRandomFile(path("big.bin"), megabytes);
    ASSERT_EQ(pgp({"-e", "big.bin", "alice"}).code, 0);
    unlink(path("big.bin").c_str());
    Result a = pgp({"-a", "big.bin.pgp"}, timedWithPass(kAlicePass));
    EXPECT_EQ(a.code, 0) << a.all();
    expectSmall(a, "-a");
    Result d = pgp({"big.bin.asc", "-o", "back.bin"}, withPass(kAlicePass));
    EXPECT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(checksum(path("back.bin")), sum);
}

TEST_F(EngineTest, HostilePacketsEndInOneMessageAndExitThree) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"nested.pgp", nestedStored(30000)},
        {"bomb.pgp", zerosBomb()},
        {"giant-old.pgp", std::string("\xAE", 1) + be32(0xFFFFFFFF) +
                              "b\x01"
                              "f"},
        {"giant-new.pgp", std::string("\xCB\xFF", 2) + be32(0xFFFFFFFF) +
                              "b\x01"
                              "f"},
        {"partial.pgp", std::string("\xCB\xFE", 2) + "b\x01"
                                                     "f0000data"},
    };
    for (const auto& [name, data] : files) {
        writeAll(path(name), data);
        for (std::vector<std::string> args :
             {std::vector<std::string>{name}, {name, "-b", "+batchmode"}, {name, "-d"}}) {
            Options timed;
            timed.env["PGP_ENGINE_TIMING"] = "1";
            Result r = pgp(args, timed);
            EXPECT_EQ(r.code, 3) << name << "\n" << r.all();
            EXPECT_NE(r.out.find("Error: '" + name +
                                 "' is not a ciphertext, signature, or key "
                                 "file."),
                      std::string::npos)
                << name << "\n"
                << r.all();
            EXPECT_EQ(r.all().find("Error:"), r.all().rfind("Error:")) << r.all();
            expectSmall(r, name);
        }
    }
}

// A part file beside the first is read only when it is a regular file: a
// link to a device that never ends, or a pipe that nobody writes, is named
// and refused before anything is read from it. Messages and key files alike.
TEST_F(EngineTest, PartFilesThatAreNotRegularFilesAreRefusedByName) {
    writeAll(home + "/config.txt", "ARMORLINES = 8\n");
    writeAll(path("data.bin"), randomBytes(3000, 21));
    ASSERT_EQ(pgp({"-ea", "data.bin", "alice"}).code, 0);
    ASSERT_TRUE(fileExists(path("data.bin.as3")));
    ASSERT_EQ(pgp({"-kxa", "alice", "keys", "pubring.pgp"}).code, 0);
    ASSERT_TRUE(fileExists(path("keys.as3")));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"a link to /dev/zero",
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a pipe",
         [this](const std::string& p) {
             ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
             ASSERT_EQ(symlink(path("fifo").c_str(), p.c_str()), 0);
         }},
        {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
    };
    const std::string dataPart = readAll(path("data.bin.as3"));
    const std::string ownHome = home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"data.bin.as3", "keys.as3", "fifo"})
            if (rmdir(path(name).c_str()) != 0)
                unlink(path(name).c_str());
        c.make(path("data.bin.as3"));
        Result d = pgp({"data.bin.as1", "-o", "out.bin"}, withPass(kAlicePass));
        EXPECT_EQ(d.code, 1) << d.all();
        EXPECT_TRUE(has(d.out, "'data.bin.as3', part 3 of ")) << d.out;
        EXPECT_TRUE(has(d.out, "is not a regular file: it is not read.")) << d.out;
        EXPECT_FALSE(fileExists(path("out.bin")));

        unlink(path("fifo").c_str());
        c.make(path("keys.as3"));
        useHome(copyOfHome(bobHome, "bob-" + std::to_string(&c - cases.data())));
        Result k = pgp({"-ka", "keys.as1"}, "n\n");
        useHome(ownHome);
        EXPECT_EQ(k.code, 12) << k.all();
        EXPECT_TRUE(has(k.out, "'keys.as3', part 3 of ")) << k.out;
    }
    // Put back, the same parts read again.
    for (const char* name : {"data.bin.as3", "keys.as3", "fifo"})
        if (rmdir(path(name).c_str()) != 0)
            unlink(path(name).c_str());
    writeAll(path("data.bin.as3"), dataPart);
    Result d = pgp({"data.bin.as1", "-o", "out.bin"}, withPass(kAlicePass));
    EXPECT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("out.bin")), readAll(path("data.bin")));
}

// A big message in parts is joined a line at a time, from part files beside
// each other or from one file that holds them all (a saved mail): the
// engine's memory stays far below the message's size.
TEST_F(EngineTest, BigMessagesInPartsAreJoinedInBoundedMemory) {
    const size_t megabytes = 32;
    const uint64_t sum = writeRandomFile(path("big.bin"), megabytes);
    writeAll(home + "/config.txt", "ARMORLINES = 5000\n");
    ASSERT_EQ(pgp({"-ea", "big.bin", "alice"}).code, 0);
    ASSERT_TRUE(fileExists(path("big.bin.as2")));
    ASSERT_FALSE(fileExists(path("big.bin.asc")));
    unlink(path("big.bin").c_str());

    Result beside = pgp({"big.bin.as1", "-o", "back.bin"}, timedWithPass(kAlicePass));
    EXPECT_EQ(beside.code, 0) << beside.all();
    EXPECT_EQ(checksum(path("back.bin")), sum);
    expectSmall(beside, "parts beside each other");
    unlink(path("back.bin").c_str());

    // All parts in one file, with mail around each, and in reverse order.
    {
        std::ofstream mail(path("mail.txt"), std::ios::binary);
        std::vector<std::string> parts;
        for (int n = 1; fileExists(path("big.bin.as" + std::to_string(n))); ++n)
            parts.push_back(path("big.bin.as" + std::to_string(n)));
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            mail << "From: alice\nSubject: a part\n\n";
            std::ifstream part(*it, std::ios::binary);
            mail << part.rdbuf() << "-- \nAlice\n\n";
            unlink(it->c_str());
        }
    }
    Result inOne = pgp({"mail.txt", "-o", "back.bin"}, timedWithPass(kAlicePass));
    EXPECT_EQ(inOne.code, 0) << inOne.all();
    EXPECT_EQ(checksum(path("back.bin")), sum);
    expectSmall(inOne, "parts in one file");
}

// A saved mail of several big blocks is taken apart a line at a time, each
// block copied to a file of its own: memory stays far below the mail's size.
TEST_F(EngineTest, BigBlocksOfASavedMailAreTakenApartInBoundedMemory) {
    const size_t megabytes = 16;
    const uint64_t first = writeRandomFile(path("one.bin"), megabytes);
    ASSERT_EQ(pgp({"-ea", "one.bin", "alice"}).code, 0);
    {
        std::ofstream mail(path("mail.txt"), std::ios::binary);
        std::ifstream block(path("one.bin.asc"), std::ios::binary);
        mail << "From: alice\n\n" << block.rdbuf() << "\n-- \nAlice\n\nFrom: alice\n\n";
        block.clear();
        block.seekg(0);
        mail << block.rdbuf();
    }
    unlink(path("one.bin").c_str());
    Result r = pgp({"mail.txt"}, timedWithPass(kAlicePass));
    EXPECT_EQ(r.code, 0) << r.all();
    EXPECT_TRUE(has(r.out, "Block 2 of 2 in 'mail.txt'")) << r.out;
    EXPECT_EQ(checksum(path("mail.txt.out")), first) << r.out;
    EXPECT_EQ(checksum(path("mail.txt.2.out")), first) << r.out;
    expectSmall(r, "blocks of a mail");
}
