// The operation commands as the user drives them: the key opens the dialog,
// the defaults are in it, Esc and Cancel run nothing, every missing field
// has its message, and a confirmed dialog runs PGP with the right words.
#include "apprun.h"

#include "pgp/decryptargs.h"
#include "pgp/encryptargs.h"
#include "pgp/keyfileargs.h"
#include "pgp/keyringargs.h"
#include "pgp/signatureargs.h"

namespace {

struct KeyCase {
    ushort key;
    const char* title;
};

const KeyCase kKeys[] = {
    {kbF7, "Encrypt A File"},     {kbF6, "Decrypt A File"},
    {kbF9, "Signing A File"},     {kbF10, "Check Signature"},
    {kbAltU, "Detach Signature"}, {kbAltA, "Add Key to Ring"},
    {kbAltT, "Extract Key"},      {kbAltV, "View Key Ring"},
    {kbAltR, "Edit Key Rings"},   {kbAltM, "Disable/Enable Public Key"},
};

const ushort kCommands[] = {cmEncrypt, cmDecrypt, cmSign,    cmSigCheck, cmSigDetach,
                            cmAddKey,  cmExKey,   cmViewKey, cmEditKey,  cmMiscKey};

// Reads what the open dialog holds into a record of the given type.
template <typename Record> Record shownRecord() {
    Record record;
    std::memset(&record, 0x55, sizeof record);
    TDialog* d = topDialog();
    EXPECT_NE(d, nullptr);
    if (d) {
        EXPECT_EQ(d->dataSize(), sizeof record);
        d->getData(&record);
    }
    return record;
}

using OperationDialogs = AppRun;

TEST_F(OperationDialogs, EveryKeyOpensItsDialogAndEscRunsNothing) {
    for (const KeyCase& k : kKeys) {
        hb->key(k.key);
        check([&] { EXPECT_EQ(topTitle(), k.title); });
        hb->key(kbEsc);
        check([&] { EXPECT_EQ(topDialog(), nullptr) << k.title << " stayed open"; });
    }
    runApp();
    EXPECT_TRUE(runs().empty());
}

TEST_F(OperationDialogs, EveryItemOfTheKeysAndSignaturesMenusOpensItsDialog) {
    struct MenuCase {
        ushort menuKey;
        int downs; // from the first item
        const char* title;
    };
    const MenuCase items[] = {
        {kbAltK, 1, "Add Key to Ring"},
        {kbAltK, 2, "Extract Key"},
        {kbAltK, 3, "View Key Ring"},
        {kbAltK, 4, "Edit Key Rings"},
        {kbAltK, 5, "Disable/Enable Public Key"},
        {kbAltS, 0, "Signing A File"},
        {kbAltS, 1, "Check Signature"},
        {kbAltS, 2, "Detach Signature"},
    };
    for (const MenuCase& item : items) {
        hb->key(item.menuKey);
        for (int i = 0; i < item.downs; ++i)
            hb->key(kbDown);
        hb->key(kbEnter);
        check([&] { EXPECT_EQ(topTitle(), item.title); });
        hb->key(kbEsc);
    }
    runApp();
    EXPECT_TRUE(runs().empty());
}

TEST_F(OperationDialogs, HotLettersOfTheKeysAndSignaturesMenus) {
    // "E~d~it Key Ring" and "~D~isable/Revoke Keys" share their letter; the
    // guide tells which one D reaches.
    struct LetterCase {
        ushort menuKey;
        const char* letter;
        const char* title;
    };
    const LetterCase letters[] = {
        {kbAltK, "a", "Add Key to Ring"},  {kbAltK, "e", "Extract Key"},
        {kbAltK, "v", "View Key Ring"},    {kbAltK, "d", "Edit Key Rings"},
        {kbAltS, "s", "Signing A File"},   {kbAltS, "c", "Check Signature"},
        {kbAltS, "d", "Detach Signature"},
    };
    for (const LetterCase& l : letters) {
        hb->key(l.menuKey);
        hb->type(l.letter);
        check([&] { EXPECT_EQ(topTitle(), l.title) << l.letter; });
        hb->key(kbEsc);
    }
    runApp();
}

TEST_F(OperationDialogs, CancelRunsNothingAndShowsNoMessage) {
    for (ushort cmd : kCommands) {
        command(cmd);
        hb->key(kbAltC);
        check([&] { EXPECT_EQ(topDialog(), nullptr) << "after Cancel of command " << cmd; });
    }
    runApp();
    EXPECT_TRUE(runs().empty());
}

TEST_F(OperationDialogs, DefaultsShownOnOpening) {
    command(cmEncrypt);
    check([&] {
        auto r = shownRecord<encrypt::E_data>();
        EXPECT_STREQ(r.line1, "");
        EXPECT_STREQ(r.line2, "");
        EXPECT_STREQ(r.line3, "alice");
        EXPECT_EQ(r.checks, 0);
        EXPECT_EQ(r.radio, 0);
        EXPECT_TRUE(onScreen("alice"));
    });
    hb->key(kbEsc);
    command(cmDecrypt);
    check([&] {
        auto r = shownRecord<decrypt::My_data>();
        EXPECT_STREQ(r.user_line, "");
        EXPECT_STREQ(r.line2, "");
        EXPECT_EQ(r.checks, 0);
        EXPECT_EQ(r.radio, 0);
    });
    hb->key(kbEsc);
    command(cmSign);
    check([&] {
        auto r = shownRecord<signfile::data>();
        EXPECT_EQ(r.radio, 1);
        EXPECT_STREQ(r.userid, "");
        EXPECT_STREQ(r.user2, "alice");
        EXPECT_EQ(r.checks, 0);
    });
    hb->key(kbEsc);
    for (ushort cmd : {cmSigCheck, cmSigDetach}) {
        command(cmd);
        check([&] { EXPECT_STREQ(shownRecord<checksig::data>().userid, ""); });
        hb->key(kbEsc);
    }
    command(cmAddKey);
    check([&] {
        auto r = shownRecord<addkey::D_data>();
        EXPECT_EQ(r.radioDat, 0);
        EXPECT_STREQ(r.in_line, "");
    });
    hb->key(kbEsc);
    command(cmExKey);
    check([&] {
        auto r = shownRecord<extractkey::D_data>();
        EXPECT_EQ(r.radiodat, 0);
        EXPECT_EQ(r.checkdat, 0);
        EXPECT_STREQ(r.key_line, "");
        EXPECT_STREQ(r.user_line, "alice");
    });
    hb->key(kbEsc);
    command(cmViewKey);
    check([&] {
        auto r = shownRecord<viewkey::My_data>();
        EXPECT_EQ(r.radiodat, 0);
        EXPECT_STREQ(r.user_line, "alice");
        EXPECT_EQ(r.radio2, 1);
    });
    hb->key(kbEsc);
    command(cmEditKey);
    check([&] {
        auto r = shownRecord<editkey::My_data>();
        EXPECT_EQ(r.radiodat, 0);
        EXPECT_STREQ(r.user_line, "alice");
        EXPECT_EQ(r.checks, 0);
    });
    hb->key(kbEsc);
    command(cmMiscKey);
    check([&] { EXPECT_STREQ(shownRecord<misckey::data>().userid, ""); });
    hb->key(kbEsc);
    runApp();
}

TEST_F(OperationDialogs, DefaultUserIdIsTakenAfreshAtEveryOpening) {
    command(cmEncrypt);
    hb->type("letter.txt");
    hb->key(kbEsc);
    check([] { std::strcpy(MyShellData->d_id, "carol"); });
    command(cmEncrypt);
    check([&] {
        auto r = shownRecord<encrypt::E_data>();
        EXPECT_STREQ(r.line1, ""); // nothing typed before comes back
        EXPECT_STREQ(r.line3, "carol");
    });
    hb->key(kbEsc);
    command(cmEditKey);
    check([&] { EXPECT_STREQ(shownRecord<editkey::My_data>().user_line, "carol"); });
    hb->key(kbEsc);
    runApp();
}

struct MissingCase {
    const char* name;
    ushort cmd;
    std::vector<std::string> typing; // texts typed, Tab between them
    bool noDefaultUserId;
    const char* message;
};

class MissingField : public AppRun, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingField, ShowsItsMessageAndRunsNothing) {
    const MissingCase& c = GetParam();
    if (c.noDefaultUserId)
        writeSettings("");
    command(c.cmd);
    fill(c.typing);
    hb->key(kbEnter);
    check([&] { EXPECT_TRUE(onScreen(c.message)) << c.message; });
    hb->key(kbEnter);
    check([&] { EXPECT_EQ(topDialog(), nullptr) << "the dialog is not shown again"; });
    runApp();
    EXPECT_TRUE(runs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MissingField,
    ::testing::Values(
        MissingCase{"EncryptTextFileFirst", cmEncrypt, {}, false, "Please Specify A Text File"},
        MissingCase{
            "EncryptRecipient", cmEncrypt, {"letter.txt"}, false, "Please Specify A User_Id"},
        MissingCase{"DecryptCipherFirst", cmDecrypt, {}, false, "Please Specify A Encrypted File"},
        MissingCase{
            "DecryptOutput", cmDecrypt, {"letter.pgp"}, false, "Please Specify A Text File"},
        MissingCase{"SignFile", cmSign, {}, false, "Please Specify A Text File"},
        MissingCase{"CheckSig", cmSigCheck, {}, false, "Please Specify A Encrypted File"},
        MissingCase{"DetachSig", cmSigDetach, {}, false, "Please Specify A Encrypted File"},
        MissingCase{"AddKey", cmAddKey, {}, false, "Please Specify A Keyfile Filename."},
        MissingCase{"ExtractKeyFileFirst", cmExKey, {}, true, "Please Specify A Keyfile Filename."},
        MissingCase{
            "ExtractKeyUserId", cmExKey, {"", "", "alice.asc"}, true, "Please Specify A User_Id"},
        MissingCase{"EditKey", cmEditKey, {}, true, "Please Specify A User_Id"},
        MissingCase{"MiscKey", cmMiscKey, {}, false, "Please Specify A User_Id"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperationDialogs, EditKeyWithBothRemoveBoxesRunsNothing) {
    command(cmEditKey);
    hb->key(kbAltR);
    hb->key(kbAltE);
    hb->key(kbEnter);
    check([&] { EXPECT_TRUE(onScreen("Please Mark Only One Remove Option")); });
    hb->key(kbEnter);
    runApp();
    EXPECT_TRUE(runs().empty());
}

using OperationRuns = AppRun;

TEST_F(OperationRuns, EveryConfirmedDialogRunsPgpWithItsWords) {
    // Encrypt: sign and encrypt, ASCII armour and wipe marked.
    command(cmEncrypt);
    hb->type("letter.txt");
    hb->key(kbTab);
    hb->type("bob");
    hb->key(kbAltS);
    hb->key(kbAltW);
    hb->key(kbAltN);
    hb->key(kbEnter);
    // Decrypt to disk with an output file.
    command(cmDecrypt);
    hb->type("letter.pgp");
    hb->key(kbTab);
    hb->type("out.txt");
    hb->key(kbEnter);
    // Sign a text file with the defaults.
    command(cmSign);
    hb->key(kbTab);
    hb->type("letter.txt");
    hb->key(kbEnter);
    command(cmSigCheck);
    hb->type("letter.txt.asc");
    hb->key(kbEnter);
    command(cmSigDetach);
    hb->type("letter.pgp");
    hb->key(kbEnter);
    // Add to the secret ring.
    command(cmAddKey);
    hb->key(kbAltS);
    hb->key(kbAltK);
    hb->type("keys.asc");
    hb->key(kbEnter);
    // Extract in ASCII armour from the public ring.
    command(cmExKey);
    hb->key(kbAltA);
    hb->key(kbAltK);
    hb->type("alice.asc");
    hb->key(kbEnter);
    // View at once, then the fingerprint on the secret ring.
    command(cmViewKey);
    hb->key(kbEnter);
    command(cmViewKey);
    hb->key(kbAltF);
    hb->key(kbAltS);
    hb->key(kbEnter);
    // Remove a signature.
    command(cmEditKey);
    hb->key(kbAltE);
    hb->key(kbEnter);
    command(cmMiscKey);
    hb->type("bob");
    hb->key(kbEnter);
    runApp();

    const std::vector<Words> expected = {
        {"-esaw", "letter.txt", "bob", "-u", "alice", "+FORCE"},
        {"letter.pgp", "-o", "out.txt", "+FORCE"},
        {"-s", "letter.txt", "-u", "alice", "+FORCE"},
        {"letter.txt.asc", "+FORCE"},
        {"-b", "letter.pgp", "+FORCE"},
        {"-ka", "keys.asc", "secring.pgp", "+FORCE"},
        {"-kxa", "alice", "alice.asc", "pubring.pgp", "+FORCE"},
        {"-kv", "pubring.pgp", "+FORCE"},
        {"-kvc", "alice", "secring.pgp", "+FORCE"},
        {"-krs", "alice", "pubring.pgp", "+FORCE"},
        {"-kd", "bob", "+FORCE"},
    };
    EXPECT_EQ(runs(), expected);
}

TEST_F(OperationRuns, NothingCarriesOverFromOneRunToTheNext) {
    command(cmDecrypt);
    hb->type("one.pgp");
    hb->key(kbTab);
    hb->type("one.txt");
    hb->key(kbAltR);
    hb->key(kbAltV);
    hb->key(kbAltE);
    hb->key(kbEnter);
    command(cmDecrypt);
    hb->type("two.pgp");
    hb->key(kbTab);
    hb->type("two.txt");
    hb->key(kbEnter);
    command(cmEncrypt);
    hb->type("a.txt");
    hb->key(kbTab);
    hb->type("bob");
    hb->key(kbAltP);
    hb->key(kbAltA);
    hb->key(kbEnter);
    command(cmEncrypt);
    hb->type("b.txt");
    hb->key(kbTab);
    hb->type("bob");
    hb->key(kbEnter);
    runApp();
    const std::vector<Words> expected = {
        {"-pmd", "one.pgp", "+FORCE"},
        {"two.pgp", "-o", "two.txt", "+FORCE"},
        {"-etm", "a.txt", "bob", "+FORCE"},
        {"-e", "b.txt", "bob", "+FORCE"},
    };
    EXPECT_EQ(runs(), expected);
}

TEST_F(OperationRuns, RingNamesAreReadWhenTheVectorIsFilled) {
    // A ring name changed after start-up is used as it stands; a cleared one
    // ends PGP's arguments, the appended option included.
    check([] { std::strcpy(MyShellData->Public_Ring, "keys/pub ring.pgp"); });
    command(cmAddKey);
    hb->key(kbAltK);
    hb->type("keys.asc");
    hb->key(kbEnter);
    // Cleared the way a user clears it: in Shell Parameters.
    command(cmSConfig);
    hb->key(kbAltU); // "P~u~blic Ring File Name", its text selected
    hb->key(kbBack);
    hb->key(kbEnter);
    check([] { EXPECT_STREQ(MyShellData->Public_Ring, ""); });
    command(cmAddKey);
    hb->key(kbAltK);
    hb->type("keys.asc");
    hb->key(kbEnter);
    runApp();
    const std::vector<Words> expected = {
        {"-ka", "keys.asc", "keys/pub ring.pgp", "+FORCE"},
        {"-ka", "keys.asc"},
    };
    EXPECT_EQ(runs(), expected);
}

TEST_F(OperationRuns, OverLongCommandLineIsNotCutButRefusedByTheRunner) {
    // 127 characters in one field make the line longer than PGP accepts.
    command(cmSigCheck);
    hb->type(std::string(127, 'x'));
    hb->key(kbEnter);
    hb->key(kbEnter); // the key that ends "Press any key to continue."
    check([&] { EXPECT_TRUE(onScreen("Out of Memory")); });
    hb->key(kbEnter);
    runApp();
    EXPECT_TRUE(runs().empty());
}

} // namespace
