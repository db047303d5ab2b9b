#include "argcheck.h"

#include "pgp/decryptargs.h"

using decrypt::My_data;

namespace {

My_data filled(uint16_t radio, uint16_t checks, const char* cipher = "letter.pgp",
               const char* output = "") {
    My_data data = decrypt::defaults();
    put(data.user_line, cipher);
    put(data.line2, output);
    data.radio = radio;
    data.checks = checks;
    return data;
}

} // namespace

TEST(DecryptDefaults, EverythingEmptyAndTheFirstChoice) {
    My_data data = decrypt::defaults();
    EXPECT_STREQ(data.user_line, "");
    EXPECT_STREQ(data.line2, "");
    EXPECT_EQ(data.checks, 0);
    EXPECT_EQ(data.radio, 0);
}

struct DecryptRow {
    uint16_t radio;
    uint16_t checks;
    const char* output;
    Entries expected;
};

class DecryptVector : public ::testing::TestWithParam<DecryptRow> {};

TEST_P(DecryptVector, FollowsTheChoiceAndTheBoxes) {
    const DecryptRow& row = GetParam();
    PgpRequest request = decrypt::request(filled(row.radio, row.checks, "letter.pgp", row.output));
    expectRuns(request, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecryptVector,
                         ::testing::Values(
                             // The cipher file first with no option, then the output entry.
                             DecryptRow{0, 0, "letter.txt", {"", "letter.pgp", "-o letter.txt"}},
                             // With a box marked the output file is neither asked for nor passed.
                             DecryptRow{0, 1, "", {"", "-p", "letter.pgp"}},
                             DecryptRow{0, 2, "letter.txt", {"", "-m", "letter.pgp"}},
                             DecryptRow{0, 3, "", {"", "-pm", "letter.pgp"}},
                             DecryptRow{1, 0, "letter.txt", {"", "-d", "letter.pgp"}},
                             DecryptRow{1, 1, "", {"", "-pd", "letter.pgp"}},
                             DecryptRow{1, 2, "", {"", "-md", "letter.pgp"}},
                             DecryptRow{1, 3, "letter.txt", {"", "-pmd", "letter.pgp"}},
                             DecryptRow{2, 0, "letter.txt", {"", "-b", "letter.pgp"}},
                             DecryptRow{2, 1, "", {"", "-pb", "letter.pgp"}},
                             DecryptRow{2, 2, "", {"", "-mb", "letter.pgp"}},
                             DecryptRow{2, 3, "", {"", "-pmb", "letter.pgp"}}));

TEST(DecryptMissing, CipherFileIsTestedFirstThenTheOutputFile) {
    expectRefused(decrypt::request(filled(0, 0, "", "")), InputFault::encryptedFile);
    expectRefused(decrypt::request(filled(2, 3, "", "out")), InputFault::encryptedFile);
    expectRefused(decrypt::request(filled(0, 0, "letter.pgp", "")), InputFault::textFile);
}

TEST(DecryptMissing, OutputFileOnlyNeededWithTheFirstChoiceAndNoBox) {
    for (uint16_t radio = 0; radio < 3; ++radio)
        for (uint16_t checks = 0; checks < 4; ++checks) {
            if (radio == 0 && checks == 0)
                continue;
            EXPECT_TRUE(decrypt::request(filled(radio, checks, "letter.pgp", "")).runs())
                << radio << "/" << checks;
        }
}

TEST(DecryptRuns, NothingCarriesOverToTheNextRun) {
    PgpRequest first = decrypt::request(filled(1, 3, "one.pgp", "one.txt"));
    expectRuns(first, {"", "-pmd", "one.pgp"});
    PgpRequest second = decrypt::request(filled(0, 0, "two.pgp", "two.txt"));
    expectRuns(second, {"", "two.pgp", "-o two.txt"});
    PgpRequest third = decrypt::request(filled(2, 0, "three.pgp"));
    expectRuns(third, {"", "-b", "three.pgp"});
}

TEST(DecryptBadInput, FullFieldsBlanksQuotesAndUtf8PassUnchanged) {
    const std::string cipher = fullField('c');
    const std::string output = "\"my\" Übersicht.txt";
    PgpRequest request = decrypt::request(filled(0, 0, cipher.c_str(), output.c_str()));
    expectRuns(request, {"", cipher, "-o " + output});
    PgpRequest full = decrypt::request(filled(0, 0, cipher.c_str(), fullField('o').c_str()));
    expectRuns(full, {"", cipher, "-o " + fullField('o')});
}
