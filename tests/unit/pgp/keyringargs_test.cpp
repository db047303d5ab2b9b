#include "argcheck.h"

#include "pgp/keyringargs.h"

namespace {

viewkey::My_data viewing(uint16_t ring, uint16_t view, const char* user = "alice") {
    viewkey::My_data data = viewkey::defaults(startupSettings());
    data.radiodat = ring;
    data.radio2 = view;
    put(data.user_line, user);
    return data;
}

editkey::My_data editing(uint16_t ring, uint16_t checks, const char* user = "alice") {
    editkey::My_data data = editkey::defaults(startupSettings());
    data.radiodat = ring;
    data.checks = checks;
    put(data.user_line, user);
    return data;
}

} // namespace

TEST(ViewKeyDefaults, WholePublicRingWithTheDefaultUserId) {
    viewkey::My_data data = viewkey::defaults(startupSettings());
    EXPECT_EQ(data.radiodat, 0);
    EXPECT_STREQ(data.user_line, "alice");
    EXPECT_EQ(data.radio2, 1);
}

TEST(ViewKey, ConfirmedAtOnceListsThePublicRing) {
    const ShellData settings = startupSettings();
    PgpRequest request = viewkey::request(viewkey::defaults(settings), settings);
    expectRuns(request, {"", "-kv ", "pubring.pgp"});
}

struct ViewRow {
    uint16_t ring;
    uint16_t view;
    Entries expected;
};

class ViewKeyVector : public ::testing::TestWithParam<ViewRow> {};

TEST_P(ViewKeyVector, OptionKeepsItsTrailingBlank) {
    const ViewRow& row = GetParam();
    PgpRequest request = viewkey::request(viewing(row.ring, row.view), startupSettings());
    expectRuns(request, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewKeyVector,
                         ::testing::Values(ViewRow{0, 0, {"", "-kvv ", "alice", "pubring.pgp"}},
                                           ViewRow{1, 0, {"", "-kvv ", "alice", "secring.pgp"}},
                                           // The whole ring: the user id is not passed.
                                           ViewRow{0, 1, {"", "-kv ", "pubring.pgp"}},
                                           ViewRow{1, 1, {"", "-kv ", "secring.pgp"}},
                                           ViewRow{0, 2, {"", "-kvc ", "alice", "pubring.pgp"}},
                                           ViewRow{1, 2, {"", "-kvc ", "alice", "secring.pgp"}},
                                           ViewRow{0, 3, {"", "-kc ", "alice", "pubring.pgp"}},
                                           ViewRow{1, 3, {"", "-kc ", "alice", "secring.pgp"}}));

TEST(ViewKey, AnEmptyUserIdIsPassedOnAndNothingIsRefused) {
    PgpRequest request = viewkey::request(viewing(0, 0, ""), startupSettings());
    expectRuns(request, {"", "-kvv ", "", "pubring.pgp"});
}

TEST(ViewKey, AClearedRingNameGivesAnEmptyEntry) {
    ShellData settings = startupSettings();
    put(settings.Public_Ring, "");
    PgpRequest request = viewkey::request(viewing(0, 2), settings);
    expectRuns(request, {"", "-kvc ", "alice", ""});
}

TEST(EditKeyDefaults, PublicRingTheDefaultUserIdNoBox) {
    editkey::My_data data = editkey::defaults(startupSettings());
    EXPECT_EQ(data.radiodat, 0);
    EXPECT_STREQ(data.user_line, "alice");
    EXPECT_EQ(data.checks, 0);
}

struct EditRow {
    uint16_t ring;
    uint16_t checks;
    Entries expected;
};

class EditKeyVector : public ::testing::TestWithParam<EditRow> {};

TEST_P(EditKeyVector, OptionByTheRemoveBoxes) {
    const EditRow& row = GetParam();
    PgpRequest request = editkey::request(editing(row.ring, row.checks), startupSettings());
    expectRuns(request, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditKeyVector,
                         ::testing::Values(EditRow{0, 0, {"", "-ke", "alice", "pubring.pgp"}},
                                           EditRow{1, 0, {"", "-ke", "alice", "secring.pgp"}},
                                           EditRow{0, 1, {"", "-kr", "alice", "pubring.pgp"}},
                                           EditRow{1, 1, {"", "-kr", "alice", "secring.pgp"}},
                                           EditRow{0, 2, {"", "-krs", "alice", "pubring.pgp"}},
                                           EditRow{1, 2, {"", "-krs", "alice", "secring.pgp"}}));

TEST(EditKeyMissing, UserIdFirstThenBothRemoveBoxes) {
    const ShellData settings = startupSettings();
    expectRefused(editkey::request(editing(0, 3, ""), settings), InputFault::userId);
    expectRefused(editkey::request(editing(0, 0, ""), settings), InputFault::userId);
    expectRefused(editkey::request(editing(1, 3), settings), InputFault::twoRemoveOptions);
}

TEST(EditKeyBadInput, UserIdWithBlanksPassesAsOneEntry) {
    PgpRequest request = editkey::request(editing(0, 1, "Alice \"A\" Älvström"), startupSettings());
    expectRuns(request, {"", "-kr", "Alice \"A\" Älvström", "pubring.pgp"});
}

TEST(MiscKey, DisablesTheTypedUserIdWithNoRing) {
    misckey::data d{};
    expectRefused(misckey::request(d), InputFault::userId);
    put(d.userid, "alice");
    PgpRequest request = misckey::request(d);
    expectRuns(request, {"", "-kd", "alice"});
    put(d.userid, fullField('m'));
    PgpRequest full = misckey::request(d);
    expectRuns(full, {"", "-kd", fullField('m')});
}
