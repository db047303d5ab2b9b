// What the user sees and types around a PGP run, through the real
// application on the headless screen: a failure message is seen and closed
// by a key of its own, not by the key that ends "Press any key to
// continue."; names and user ids with blanks reach PGP as one word each; an
// empty own user id passes no "-u" alone.
#include "apprun.h"

#include <cstring>
#include <iterator>

namespace {

const char kAbnormal[] = "PGP Terminated Abnormally";
const char kNotFound[] = "No Such File Or Directory";

using RunReturn = AppRun;

// Enter, Space and Esc are what people press at the prompt; each of them
// would close the box at once if the box took it.
TEST_F(RunReturn, TheKeyThatEndsThePromptDoesNotCloseTheFailureMessage) {
    setenv("VELUM_STANDIN_EXIT", "1", 1);
    const std::vector<TEvent> promptKeys = {TEvent::key(kbEnter), TEvent::text(" "),
                                            TEvent::key(kbEsc)};
    for (const TEvent& key : promptKeys) {
        command(cmGenerate);
        hb->post(key); // ends "Press any key to continue."
        check([&] { EXPECT_TRUE(onScreen(kAbnormal)) << "the message is shown and waits"; });
        hb->key(kbEnter); // the user closes it
        check([&] { EXPECT_FALSE(onScreen(kAbnormal)) << "closed by the second key"; });
    }
    runApp();
    unsetenv("VELUM_STANDIN_EXIT");
    EXPECT_EQ(runs().size(), 3u) << "PGP ran each time";
}

TEST_F(RunReturn, AFailedStartIsSeenToo) {
    check([] { std::strcpy(MyShellData->pgpPath, "/nonexistent/pgp"); });
    command(cmGenerate);
    hb->key(kbEsc); // ends the prompt
    check([&] { EXPECT_TRUE(onScreen(kNotFound)); });
    hb->key(kbEsc);
    check([&] { EXPECT_FALSE(onScreen(kNotFound)); });
    runApp();
    EXPECT_TRUE(runs().empty());
}

// Without a failure the key still goes on to the application: a
// letter goes into the editor window that has the focus.
TEST_F(RunReturn, AfterAGoodRunTheKeyGoesToTheApplication) {
    command(cmNewWin);
    command(cmGenerate);
    hb->type("x"); // ends the prompt, and is typed into the window
    check([&] {
        EXPECT_FALSE(onScreen(kAbnormal));
        auto* w = dynamic_cast<TEditWindow*>(TProgram::deskTop->current);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->editor->getText(), "x");
    });
    command(cmClose);
    hb->type("n"); // do not save
    runApp();
    EXPECT_EQ(runs().size(), 1u);
}

using BlankNames = AppRun;

TEST_F(BlankNames, EveryDialogPassesNamesAndUserIdsWithBlanksAsOneWord) {
    writeSettings("Alice Smith");
    // Encrypt: sign and encrypt.
    command(cmEncrypt);
    hb->type("my letter.txt");
    hb->key(kbTab);
    hb->type("Bob Smith");
    hb->key(kbAltS);
    hb->key(kbEnter);
    // Encrypt with a detached signature.
    command(cmEncrypt);
    hb->type("my letter.txt");
    hb->key(kbTab);
    hb->type("Bob Smith");
    hb->key(kbAltD);
    hb->key(kbEnter);
    // Decrypt to an output file.
    command(cmDecrypt);
    hb->type("my letter.pgp");
    hb->key(kbTab);
    hb->type("my letter.txt");
    hb->key(kbEnter);
    // Sign a text file, and another user's key.
    command(cmSign);
    hb->key(kbTab);
    hb->type("my letter.txt");
    hb->key(kbEnter);
    command(cmSign);
    hb->key(kbAltI);
    hb->key(kbAltT);
    hb->type("Bob Smith");
    hb->key(kbEnter);
    command(cmSigCheck);
    hb->type("my letter.asc");
    hb->key(kbEnter);
    command(cmSigDetach);
    hb->type("my letter.pgp");
    hb->key(kbEnter);
    command(cmAddKey);
    hb->key(kbAltK);
    hb->type("bob keys.asc");
    hb->key(kbEnter);
    command(cmExKey);
    hb->key(kbAltK);
    hb->type("alice key.asc");
    hb->key(kbEnter);
    // The fingerprint of the default user id.
    command(cmViewKey);
    hb->key(kbAltF);
    hb->key(kbEnter);
    command(cmEditKey);
    hb->key(kbEnter);
    command(cmMiscKey);
    hb->type("Bob Smith");
    hb->key(kbEnter);
    // A ring file name with a blank, set in Shell Parameters.
    check([] { std::strcpy(MyShellData->Public_Ring, "key rings/pub ring.pgp"); });
    command(cmAddKey);
    hb->key(kbAltK);
    hb->type("keys.asc");
    hb->key(kbEnter);
    runApp();

    const std::vector<Words> expected = {
        {"-es", "my letter.txt", "Bob Smith", "-u", "Alice Smith", "+FORCE"},
        {"-esb", "my letter.txt", "Bob Smith", "-u", "Alice Smith", "+FORCE"},
        {"my letter.pgp", "-o", "my letter.txt", "+FORCE"},
        {"-s", "my letter.txt", "-u", "Alice Smith", "+FORCE"},
        {"-ks", "Bob Smith", "-u", "Alice Smith", "+FORCE"},
        {"my letter.asc", "+FORCE"},
        {"-b", "my letter.pgp", "+FORCE"},
        {"-ka", "bob keys.asc", "pubring.pgp", "+FORCE"},
        {"-kx", "Alice Smith", "alice key.asc", "pubring.pgp", "+FORCE"},
        {"-kvc", "Alice Smith", "pubring.pgp", "+FORCE"},
        {"-ke", "Alice Smith", "pubring.pgp", "+FORCE"},
        {"-kd", "Bob Smith", "+FORCE"},
        {"-ka", "keys.asc", "key rings/pub ring.pgp", "+FORCE"},
    };
    EXPECT_EQ(runs(), expected);
}

// A user who quoted a name keeps the quoting as typed; a user id with
// blanks goes as one word; names without blanks, UTF-8 ones too, are
// untouched. Each row is a dialog confirmed with its fields typed, Tab
// between them.
TEST_F(BlankNames, QuotedBlankAndPlainWordsGoAsTyped) {
    struct Row {
        const char* name;
        ushort dialog;
        std::vector<std::string> fields;
        Words expected;
    };
    const Row rows[] = {
        {"a quoted file name",
         cmEncrypt,
         {"\"my letter.txt\"", "bob"},
         {"-e", "my letter.txt", "bob", "+FORCE"}},
        {"a quoted user id", cmMiscKey, {"\"Bob Smith\""}, {"-kd", "Bob Smith", "+FORCE"}},
        {"a user id with a blank", cmMiscKey, {"Bob Smith"}, {"-kd", "Bob Smith", "+FORCE"}},
        {"two quoted user ids",
         cmMiscKey,
         {"\"Bob Smith\" \"Carol Jones\""},
         {"-kd", "Bob Smith", "Carol Jones", "+FORCE"}},
        {"a UTF-8 user id", cmMiscKey, {"Jürgen_Öztürk"}, {"-kd", "Jürgen_Öztürk", "+FORCE"}},
    };
    for (const Row& row : rows) {
        command(row.dialog);
        fill(row.fields);
        hb->key(kbEnter);
    }
    runApp();
    const std::vector<Words> seen = runs();
    ASSERT_EQ(seen.size(), std::size(rows));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], rows[i].expected) << rows[i].name;
}

// "-u" alone would make PGP take "+FORCE" as the signer and fail; without an
// own user id PGP signs with its default key.
TEST_F(BlankNames, AnEmptyOwnUserIdPassesNoMinusU) {
    writeSettings("");
    command(cmEncrypt);
    hb->type("letter.txt");
    hb->key(kbTab);
    hb->type("bob");
    hb->key(kbAltS);
    hb->key(kbEnter);
    command(cmEncrypt);
    hb->type("letter.txt");
    hb->key(kbTab);
    hb->type("bob");
    hb->key(kbAltD);
    hb->key(kbEnter);
    command(cmSign);
    hb->key(kbAltR);
    hb->key(kbAltT);
    hb->type("letter.txt");
    hb->key(kbEnter);
    runApp();
    const std::vector<Words> expected = {
        {"-es", "letter.txt", "bob", "+FORCE"},
        {"-esb", "letter.txt", "bob", "+FORCE"},
        {"-sb", "letter.txt", "+FORCE"},
    };
    EXPECT_EQ(runs(), expected);
}

} // namespace
