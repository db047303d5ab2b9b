#include "engine/io/naming.h"

#include <gtest/gtest.h>
#include <set>

using namespace pgpengine;

TEST(Naming, OutputNamesAddOnlyPgpExtensions) {
    EXPECT_EQ(outputName("letter.txt", OutputKind::Cipher), "letter.txt.pgp");
    EXPECT_EQ(outputName("letter.txt", OutputKind::Armor), "letter.txt.asc");
    EXPECT_EQ(outputName("letter.txt", OutputKind::Signature), "letter.txt.sig");
    EXPECT_EQ(outputName("letter.asc", OutputKind::Cipher), "letter.pgp");
    EXPECT_EQ(outputName("dir/x", OutputKind::Cipher), "dir/x.pgp");
    EXPECT_EQ(outputName(".pgp", OutputKind::Cipher), ".pgp.pgp"); // a name, not an extension
}

TEST(Naming, PlaintextNames) {
    EXPECT_EQ(plaintextName("letter.txt.pgp"), "letter.txt");
    EXPECT_EQ(plaintextName("LETTER.ASC"), "LETTER");
    EXPECT_EQ(plaintextName("d/letter.sig"), "d/letter");
    // Without a PGP extension the input must not be overwritten, and the
    // message does not choose the name.
    EXPECT_EQ(plaintextName("message"), "message.out");
    EXPECT_EQ(plaintextName("saved.txt"), "saved.txt.out");
    EXPECT_EQ(plaintextName("in/message.2"), "in/message.2.out");
}

TEST(Naming, SafeBaseNameDropsDirectoriesAndControls) {
    EXPECT_EQ(safeBaseName("/etc/passwd"), "passwd");
    EXPECT_EQ(safeBaseName("C:\\DOCS\\LETTER.TXT"), "LETTER.TXT");
    EXPECT_EQ(safeBaseName(".."), "");
    EXPECT_EQ(safeBaseName("../escaped.txt"), "escaped.txt");
    // Hidden names are never taken from a message.
    EXPECT_EQ(safeBaseName(".profile"), "");
    EXPECT_EQ(safeBaseName("x/.bashrc"), "");
    EXPECT_EQ(safeBaseName(""), "");
    EXPECT_EQ(safeBaseName("a\nb"), "");
    EXPECT_EQ(safeBaseName("brief für dich.txt"), "brief für dich.txt");
}

TEST(Naming, InputLookupTriesAscPgpSig) {
    std::set<std::string> files = {"a.pgp",          "b.sig", "b.asc", "c",
                                   "letter.txt.pgp", "e.pgp", "e.asc"};
    auto has = [&](const std::string& f) { return files.count(f) > 0; };
    EXPECT_EQ(findInput("a", has).value_or(""), "a.pgp");
    EXPECT_EQ(findInput("b", has).value_or(""), "b.asc"); // .asc before .sig
    EXPECT_EQ(findInput("c", has).value_or(""), "c");
    EXPECT_EQ(findInput("e", has).value_or(""), "e.asc"); // .asc before .pgp
    EXPECT_FALSE(findInput("d", has));
    EXPECT_EQ(findInput("letter.txt", has).value_or(""), "letter.txt.pgp");
    EXPECT_FALSE(findInput("a.txt", has));
    EXPECT_FALSE(findInput("b.pgp", has)); // a PGP extension is not completed
}

TEST(Naming, DefaultExtensions) {
    EXPECT_EQ(withDefaultExtension("keys", ".pgp"), "keys.pgp");
    EXPECT_EQ(withDefaultExtension("ALICE.ASC", ".pgp"), "ALICE.ASC");
    EXPECT_EQ(withDefaultExtension("dir.d/keys", ".asc"), "dir.d/keys.asc");
}
