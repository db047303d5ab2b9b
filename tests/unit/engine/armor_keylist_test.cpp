#include "engine/packets/armor.h"
#include "engine/packets/armorparts.h"
#include "engine/packets/source.h"
#include "engine/backend/gnupg2/colons.h"
#include "engine/keys/keyformat.h"
#include "engine/keys/lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <unistd.h>

using namespace pgpengine;

TEST(Armor, RoundTripOfAllByteValues) {
    std::string data;
    for (int i = 0; i < 256 * 3 + 1; ++i)
        data += static_cast<char>(i & 0xff);
    std::string text = armor(data, "MESSAGE");
    EXPECT_EQ(text.rfind("-----BEGIN PGP MESSAGE-----\n", 0), 0u);
    auto block = findArmor("some words before\n" + text);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->label, "MESSAGE");
    EXPECT_EQ(block->data, data);
}

// Armour written a piece at a time is the armour written whole, whatever
// the size: below, at and across the pieces' and the lines' boundaries.
TEST(Armor, StreamedArmourIsTheWholeArmour) {
    for (size_t size : {0, 1, 2, 47, 48, 49, 48 * 1024 - 1, 48 * 1024, 48 * 1024 + 1, 200000}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 131 + (i >> 9));
        StringSource in(data);
        std::string text;
        size_t pieces = 0;
        ASSERT_TRUE(armorStream(in, "MESSAGE", [&](const std::string& piece) {
            text += piece;
            ++pieces;
            return true;
        }));
        EXPECT_EQ(text, armor(data, "MESSAGE")) << size;
        EXPECT_GE(pieces, 2 + size / (48 * 1024)) << size;
    }
}

// Known answers, made by GnuPG 2.2 with "gpg --enarmor": the same radix-64
// lines of 64 characters and the same CRC-24 (of "123456789" it is the
// check value 0x21CF02, "=Ic8C"). Its header line is the only difference.
TEST(Armor, WritesWhatGnuPGWrites) {
    EXPECT_EQ(armor("123456789", "ARMORED FILE"), "-----BEGIN PGP ARMORED FILE-----\n"
                                                  "\n"
                                                  "MTIzNDU2Nzg5\n"
                                                  "=Ic8C\n"
                                                  "-----END PGP ARMORED FILE-----\n");
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i);
    const std::string body = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\n"
                             "MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f\n"
                             "YGFiYw==\n"
                             "=ojIo\n"
                             "-----END PGP ARMORED FILE-----\n";
    EXPECT_EQ(armor(bytes, "ARMORED FILE"), "-----BEGIN PGP ARMORED FILE-----\n\n" + body);
    auto block = findArmor("-----BEGIN PGP ARMORED FILE-----\n"
                           "Comment: Use \"gpg --dearmor\" for unpacking\n\n" +
                           body);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->label, "ARMORED FILE");
    EXPECT_EQ(block->data, bytes);
}

TEST(Armor, FindsLabelledBlockAndClearSignedText) {
    std::string clear = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nhello\n" +
                        armor("sigbytes", "SIGNATURE");
    auto first = findArmor(clear);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label, "SIGNED MESSAGE");
    auto sig = findArmor(clear, "SIGNATURE");
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->data, "sigbytes");
    EXPECT_FALSE(findArmor("no armour here"));
}

namespace {
const char kListing[] = "tru::1:1797745918:0:3:1:5\n"
                        "pub:u:1024:1:4CAC0817F0D3F45D:1797745916:::u:::scESC::::::23::0:\n"
                        "fpr:::::::::C0708EB9912639306CC24AD44CAC0817F0D3F45D:\n"
                        "uid:u::::1797745916::61921AEB::Alice \\x3a Smith <a@x>::::::::::0:\n"
                        "sig:!::1:4CAC0817F0D3F45D:1797745916::::Alice <a@x>:13x::C07:::10:\n"
                        "sig:?::1:1111222233334444:1797745999::::::10x::::::10:\n"
                        "sub:u:1024:1:D311EECBA0E580E2:1797745922::::::e::::::23:\n"
                        "fpr:::::::::9EA98479C8AF19146E7BB485D311EECBA0E580E2:\n"
                        "pub:-:2048:1:ABCDEF0123456789:1797745000:::-:::scD::::::23::0:\n"
                        "fpr:::::::::00000000000000000000000000ABCDEF0123456789:\n"
                        "uid:-::::1797745000::ABC::Bob <bob@y>::::::::::0:\n";
}

TEST(KeyList, ParsesColonsAndMatchesAsPgp) {
    auto keys = parseKeyList(kListing);
    ASSERT_EQ(keys.size(), 2u);
    const KeyInfo& a = keys[0];
    EXPECT_EQ(a.fingerprint, "C0708EB9912639306CC24AD44CAC0817F0D3F45D");
    EXPECT_EQ(a.shortId(), "F0D3F45D");
    EXPECT_EQ(a.primaryUserId(), "Alice : Smith <a@x>");
    ASSERT_EQ(a.userIds[0].signatures.size(), 2u);
    EXPECT_EQ(a.userIds[0].signatures[1].check, '?');
    EXPECT_TRUE(a.canEncrypt());
    EXPECT_TRUE(a.fullyValid());
    EXPECT_TRUE(keys[1].disabled());
    EXPECT_TRUE(keyMatches(a, "SMITH"));
    EXPECT_TRUE(keyMatches(a, "0xF0D3F45D"));
    EXPECT_TRUE(keyMatches(a, "0x4cac0817f0d3f45d"));
    EXPECT_FALSE(keyMatches(a, "bob"));
    EXPECT_FALSE(keyMatches(a, "0x12345678"));
}

TEST(KeyList, PgpListingForm) {
    auto keys = parseKeyList(kListing);
    std::string text = formatKey(keys[0], true, true, true);
    EXPECT_NE(text.find("pub  1024/F0D3F45D 2026/12/20 Alice : Smith <a@x>\n"), std::string::npos);
    EXPECT_NE(text.find("Key fingerprint = C070 8EB9 9126 3930 6CC2  4AD4 4CAC 0817 F0D3 F45D"),
              std::string::npos);
    EXPECT_NE(text.find("sig!      F0D3F45D"), std::string::npos);
    EXPECT_NE(text.find("sig?      33334444"), std::string::npos);
    EXPECT_NE(formatKey(keys[1], false, false, false).find("pub@"), std::string::npos);
    EXPECT_EQ(pgpDate(0), "1970/01/01");
}

TEST(ArmorParts, SplitThenJoinGivesTheBlockBack) {
    std::string data(3000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    std::string block = armor(data, "MESSAGE");
    EXPECT_EQ(splitArmor(block, 0), std::vector<std::string>{block});
    EXPECT_EQ(splitArmor(block, 1000), std::vector<std::string>{block});
    std::vector<std::string> parts = splitArmor(block, 20); // 63 lines of radix-64
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].rfind("-----BEGIN PGP MESSAGE, PART 01/04-----\n", 0), 0u);
    EXPECT_NE(parts[3].find("\n-----END PGP MESSAGE, PART 04/04-----\n"), std::string::npos);
    EXPECT_NE(parts[3].find("\n="), std::string::npos); // the checksum goes last
    EXPECT_EQ(parts[0].find("\n="), std::string::npos);
    auto joined = joinArmorParts(parts);
    ASSERT_TRUE(joined);
    auto back = findArmor(*joined);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data, data);
    // Parts out of order or missing do not join.
    EXPECT_FALSE(joinArmorParts({parts[0], parts[2], parts[1], parts[3]}));
    EXPECT_FALSE(joinArmorParts({parts[0], parts[1], parts[2]}));
    // A part is found in a text around it.
    auto found = findArmorPart("Subject: part 3\n\n" + parts[2] + "-- \nsig\n", 3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->total, 4);
    EXPECT_EQ(found->text, parts[2]);
}

// A block of ARMORLINES lines, one fewer or one more: only the block longer
// than ARMORLINES is split, and its last part holds the one line left over.
TEST(ArmorParts, ABlockOfExactlyArmorLinesStaysWhole) {
    const int armorLines = 63;
    struct Case {
        int bodyLines;
        size_t parts;
    };
    for (Case c : {Case{62, 1}, Case{63, 1}, Case{64, 2}}) {
        SCOPED_TRACE(c.bodyLines);
        std::string data(static_cast<size_t>(48 * c.bodyLines), '\0'); // 64 characters a line
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 13 + 5);
        std::string block = armor(data, "MESSAGE");
        std::vector<std::string> parts = splitArmor(block, armorLines);
        ASSERT_EQ(parts.size(), c.parts);
        if (c.parts == 1) {
            EXPECT_EQ(parts[0], block);
            continue;
        }
        EXPECT_EQ(parts[0].rfind("-----BEGIN PGP MESSAGE, PART 01/02-----\n", 0), 0u);
        // The first part holds ARMORLINES lines of radix-64, the second one.
        auto radix64Lines = [](const std::string& part) {
            size_t n = 0;
            for (size_t at = part.find("\n\n") + 2; at < part.size();) {
                size_t nl = part.find('\n', at);
                std::string line = part.substr(at, nl - at);
                if (line.size() == 64)
                    ++n;
                at = nl + 1;
            }
            return n;
        };
        EXPECT_EQ(radix64Lines(parts[0]), 63u);
        EXPECT_EQ(radix64Lines(parts[1]), 1u);
        auto joined = joinArmorParts(parts);
        ASSERT_TRUE(joined);
        auto back = findArmor(*joined);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->data, data);
    }
}

namespace {

// Joins the parts of `text` (all in it) as the part reader does: found in
// one pass, then each read from where it begins.
std::optional<std::string> joinStreamed(const std::string& text) {
    StringSource offsets(text);
    std::map<int, uint64_t> at = armorPartOffsets(offsets);
    std::string joined;
    ArmorPartJoiner joiner([&](const std::string& piece) {
        joined += piece;
        return true;
    });
    for (int n = 1; n == 1 || n <= joiner.total(); ++n) {
        if (!at.count(n))
            return std::nullopt;
        StringSource in(text);
        in.skip(at[n]);
        if (joiner.readPart(in, n) != ArmorPartJoiner::Read::Part)
            return std::nullopt;
    }
    if (!joiner.finish())
        return std::nullopt;
    return joined;
}

} // namespace

// The part reader joins parts as they stream, in any order and with mail
// around them, into the block the whole join makes.
TEST(ArmorParts, StreamedJoinIsTheWholeJoin) {
    std::string block = armor(std::string(3000, 'q'), "MESSAGE");
    std::vector<std::string> parts = splitArmor(block, 20);
    ASSERT_EQ(parts.size(), 4u);
    const std::string mail = "Subject: 3\n\n" + parts[2] + "-- \nsig\n" + parts[0] + "\n" +
                             parts[3] + "Subject: 2\n" + parts[1];
    std::map<int, uint64_t> expected = {{1, mail.find(parts[0])},
                                        {2, mail.find(parts[1])},
                                        {3, mail.find(parts[2])},
                                        {4, mail.find(parts[3])}};
    StringSource in(mail);
    EXPECT_EQ(armorPartOffsets(in), expected);
    EXPECT_EQ(joinStreamed(mail), joinArmorParts(parts));
    EXPECT_EQ(joinStreamed(parts[0] + parts[1] + parts[2] + parts[3]), block);

    // A part without its END line is not one; a missing part or one of
    // another message does not join.
    std::string cut = parts[1].substr(0, parts[1].find("-----END"));
    const std::string withCut = parts[0] + cut + parts[2] + parts[3];
    StringSource cutText(withCut);
    EXPECT_EQ(armorPartOffsets(cutText).count(2), 0u);
    EXPECT_FALSE(joinStreamed(parts[0] + parts[2] + parts[3]));
    std::vector<std::string> other = splitArmor(block, 30); // three parts
    EXPECT_FALSE(joinStreamed(parts[0] + other[1] + parts[2] + parts[3]));
    std::string joined;
    ArmorPartJoiner joiner([&](const std::string& piece) {
        joined += piece;
        return true;
    });
    const std::string noArmour = "no armour\n";
    StringSource first(parts[0]), none(noArmour), foreign(other[1]);
    EXPECT_EQ(joiner.readPart(first, 1), ArmorPartJoiner::Read::Part);
    EXPECT_EQ(joiner.readPart(none, 2), ArmorPartJoiner::Read::Missing);
    EXPECT_EQ(joiner.readPart(foreign, 2), ArmorPartJoiner::Read::Unfit);
}

TEST(ArmorParts, BlocksOfASavedMail) {
    std::string clear = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
                        "- -----BEGIN PGP MESSAGE-----\n"
                        "-----BEGIN PGP SIGNATURE-----\n\nabcd\n=WXYZ\n"
                        "-----END PGP SIGNATURE-----\n";
    std::string key = armor("key bytes", "PUBLIC KEY BLOCK");
    std::string mail = "From: bob\n\n" + clear + "\nbetween\n" + key + "-- \nBob\n";
    EXPECT_EQ(armorBlocks(mail), (std::vector<std::string>{clear, key}));
    // Found in one pass, a line at a time, the same blocks; a BEGIN line
    // that no END follows gives way to the blocks after it.
    auto spansOf = [](const std::string& text) {
        StringSource in(text);
        std::vector<std::string> blocks;
        for (const auto& [begin, end] : armorBlockSpans(in))
            blocks.push_back(text.substr(begin, end - begin));
        return blocks;
    };
    EXPECT_EQ(spansOf(mail), armorBlocks(mail));
    const std::string unended = "-----BEGIN PGP MESSAGE-----\n\nabc\n" + key + clear;
    EXPECT_EQ(spansOf(unended), (std::vector<std::string>{key, clear}));
    EXPECT_EQ(spansOf(unended), armorBlocks(unended));
    EXPECT_EQ(armorBlocks(key), std::vector<std::string>{key});
    EXPECT_TRUE(armorBlocks("no armour here\n").empty());
}

namespace {

// `text` in a file of its own, for the functions that read files.
class TextFile {
public:
    explicit TextFile(const std::string& text) {
        char name[] = "/tmp/armorparts-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    ~TextFile() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool needsTakingApart(const std::string& text) {
    TextFile file(text);
    return armorNeedsTakingApart(file.path());
}

// Lines of text up to exactly `size` bytes.
std::string filler(size_t size) {
    std::string text;
    while (text.size() + 65 <= size)
        text += std::string(64, 'x') + "\n";
    if (text.size() < size)
        text += std::string(size - text.size() - 1, 'y') + "\n";
    return text;
}

} // namespace

TEST(ArmorParts, OnlyPartsAndSeveralBlocksAreTakenApart) {
    std::string message = armor(std::string(5000, 'm'), "MESSAGE");
    std::string key = armor("key bytes", "PUBLIC KEY BLOCK");
    std::string clear = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n"
                        "-----BEGIN PGP SIGNATURE-----\n\nabcd\n=WXYZ\n"
                        "-----END PGP SIGNATURE-----\n";
    std::string crlf;
    for (char c : message + key)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    struct Case {
        const char* what;
        std::string text;
        bool apart;
    };
    const std::vector<Case> cases = {
        {"one message", "Subject: x\n\n" + message + "-- \n", false},
        {"two messages", message + message, true},
        {"a clear signature and its signature", clear, false},
        {"a clear signature, then a key", clear + key, true},
        {"a part of a message", splitArmor(message, 20)[0], true},
        {"lines ending in CR LF", crlf, true},
        {"an opening not at a line's start", message + "quoted -----BEGIN PGP MESSAGE-----\n",
         false},
        {"binary data", std::string("\x85\x01\x0c") + message + message, false},
        {"no armour", "plain text\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsTakingApart(c.text), c.apart) << c.what;
}

// A big first block: the second block's BEGIN line is found wherever the
// reading in blocks cuts it, and a cut never makes a line start of a
// line's middle.
TEST(ArmorParts, BeginLinesAreFoundAcrossTheBlocksTheFileIsReadIn) {
    std::string first = armor(std::string(1000, 'a'), "MESSAGE");
    std::string second = armor("second", "PUBLIC KEY BLOCK");
    for (size_t at : {size_t(1) << 20, (size_t(1) << 20) + 4096}) {
        for (size_t before : {0, 1, 2, 5, 14, 15, 16, 20, 30, 40, 45, 60}) {
            std::string start = first + filler(at - before - first.size());
            EXPECT_TRUE(needsTakingApart(start + second)) << at << " - " << before;
            EXPECT_FALSE(needsTakingApart(start.substr(0, start.size() - 1) + ">" + second))
                << at << " - " << before;
        }
    }
}
