// The parts of a PGP 2.6.3 message the engine makes itself: canonical text,
// the literal packet of a file, and the ZIP compression around them.
#include "engine/backend/gnupg1/canonicaltext.h"
#include "engine/backend/gnupg1/literalsource.h"
#include "engine/backend/gnupg1/zipcompression.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <unistd.h>
#include <zlib.h>

using namespace pgpengine;

namespace {

// `text` made canonical, fed in pieces of `piece` bytes.
std::string canonical(const std::string& text, size_t piece, bool* ok = nullptr) {
    CanonicalText c;
    std::string out;
    bool all = true;
    for (size_t at = 0; at < text.size() && all; at += piece)
        all = c.add(text.data() + at, std::min(piece, text.size() - at), out);
    if (ok)
        *ok = all;
    return out;
}

// A string read in pieces of varying size, as a file or pipe gives them.
class StringInput : public InputSource {
public:
    explicit StringInput(std::string data) : data_(std::move(data)) {}
    size_t read(char* buf, size_t n) override {
        size_t given = std::min({n, data_.size() - at_, 1 + random_() % 70000});
        std::copy_n(data_.data() + at_, given, buf);
        at_ += given;
        return given;
    }

private:
    std::string data_;
    size_t at_ = 0;
    std::mt19937 random_{7};
};

std::string readAll(InputSource& source) {
    std::string all;
    char buf[30000];
    while (size_t n = source.read(buf, sizeof buf))
        all.append(buf, n);
    return all;
}

// Raw deflate with PGP 2.x's 13-bit window, undone.
std::string inflated(const std::string& packed, bool& ok) {
    z_stream z{};
    inflateInit2(&z, -13);
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    ok = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

std::string randomText(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    const char letters[] = "ab \r\r\n\t\n";
    std::string s(n, ' ');
    for (auto& c : s)
        c = letters[random() % 8];
    return s;
}

} // namespace

TEST(CanonicalText, LineEndsBecomeCrlfHoweverTheTextIsCut) {
    const struct {
        std::string text, canonical;
    } cases[] = {
        {"", ""},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},                   // a last line without LF keeps none
        {"trailing  \t\n", "trailing  \t\r\n"}, // spaces stay
        {"cr\r\r\r\n", "cr\r\n"},               // every CR before the LF goes
        {"in\rside\r\n", "in\rside\r\n"},       // a CR inside a line stays
        {"end\r\r", "end"},                     // and those at the very end go
        {"\n\r\n\r", "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (size_t piece : {1, 2, 3, 1000})
            EXPECT_EQ(canonical(c.text, piece), c.canonical) << "in pieces of " << piece;
    }
    const std::string mixed = randomText(100000, 3);
    EXPECT_EQ(canonical(mixed, 1), canonical(mixed, 65536));
    EXPECT_EQ(canonical(mixed, 4093), canonical(mixed, 65536));
}

TEST(CanonicalText, ALineLongerThanGnupg14TakesFails) {
    const size_t longest = CanonicalText::kLongestLine;
    bool ok = false;
    canonical(std::string(longest - 1, 'x') + "\n", 1000, &ok);
    EXPECT_TRUE(ok);
    canonical(std::string(longest, 'x'), 1000, &ok);
    EXPECT_TRUE(ok);
    canonical("short\n" + std::string(longest, 'x') + "\n", 1000, &ok);
    EXPECT_FALSE(ok);
    canonical(std::string(longest + 1, 'x'), 7, &ok);
    EXPECT_FALSE(ok);
}

TEST(ZipCompression, PiecesMakeOneDeflateStreamOfTheWholeData) {
    const size_t piece = 128 * 1024;
    std::string repeated;
    while (repeated.size() < 5 * piece + 333)
        repeated += "a line said again and again, across the pieces; ";
    std::string random(3 * piece, '\0');
    std::mt19937 r(11);
    for (auto& c : random)
        c = static_cast<char>(r());
    for (const std::string& data :
         {std::string(), std::string("x"), random.substr(0, piece - 1), random.substr(0, piece),
          random.substr(0, piece + 1), random + repeated}) {
        SCOPED_TRACE(data.size());
        StringInput plain(data);
        ZipCompression zip(plain);
        const std::string packed = readAll(zip);
        EXPECT_FALSE(zip.failed());
        // An old-format compressed packet of no given length, ZIP.
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0xA3);
        EXPECT_EQ(packed[1], 1);
        bool whole = false;
        EXPECT_TRUE(inflated(packed.substr(2), whole) == data);
        EXPECT_TRUE(whole);
    }
    // Each piece finds its matches in the one before it too.
    StringInput plain(repeated);
    ZipCompression zip(plain);
    EXPECT_LT(readAll(zip).size(), repeated.size() / 100);
    // Data that does not compress is stored, at a few bytes a block.
    StringInput noise(random);
    ZipCompression stored(noise);
    EXPECT_LT(readAll(stored).size(), random.size() + random.size() / 1000);
}

TEST(LiteralSource, AFileThatChangesWhileItIsReadIsRefused) {
    char name[] = "/tmp/literal-test-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::ofstream lines(name, std::ios::binary);
        for (int n = 0; n < 20000; ++n)
            lines << "a line of the file\n";
        lines.close();
        LiteralSource literal(name, "data", text, "");
        ASSERT_EQ(literal.why(), "");
        char start[100];
        ASSERT_GT(literal.read(start, sizeof start), 0u);
        std::ofstream(name, std::ios::binary | std::ios::trunc) << "shorter\n";
        readAll(literal);
        EXPECT_EQ(literal.why(), "the input changed while it was read");
    }
    // Nor is a text line longer than gpg1 takes, before anything is read.
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        << std::string(CanonicalText::kLongestLine + 1, 'x');
    LiteralSource tooLong(name, "data", true, "");
    EXPECT_NE(tooLong.why().find("longer than GnuPG 1.4 takes"), std::string::npos);
    char none[10];
    EXPECT_EQ(tooLong.read(none, sizeof none), 0u);
    unlink(name);
}
