#include "settings/passphrase.h"

#include "tests/ui/settings/appfixture.h"

#include <cstring>

extern char** environ;

namespace {

int pgppassEntries() {
    int n = 0;
    for (char** e = environ; *e != nullptr; ++e)
        n += std::strncmp(*e, "PGPPASS=", 8) == 0;
    return n;
}

class PassPhraseDialog : public AppFixture {
protected:
    void SetUp() override { unsetenv("PGPPASS"); }
    void TearDown() override {
        AppFixture::TearDown();
        unsetenv("PGPPASS");
    }
};

TEST_F(PassPhraseDialog, ShowsItsControlsAndOnlyAsterisksWhileTyping) {
    start(std::string("\n\n\n\n"));
    hb->check([&] {
        // (20, 3) on the desktop: the frame's top row is screen row 4.
        EXPECT_EQ(hb->find("Change Password").y, 4);
        EXPECT_EQ(hb->find("Please enter Password"), TPoint(22, 6));
        EXPECT_EQ(hb->find("OK").y, 9);
        EXPECT_EQ(hb->find("Cancel").y, 9);
    });
    hb->type("open sesame");
    hb->check([&] {
        EXPECT_EQ(hb->text(22, 7, 13), " *********** ");
        EXPECT_FALSE(onScreen("open"));
        EXPECT_FALSE(onScreen("sesame"));
    });
    hb->key(kbEnter);
    app->ChangePass();
    ASSERT_NE(getenv("PGPPASS"), nullptr);
    EXPECT_STREQ(getenv("PGPPASS"), "open sesame");
    EXPECT_FALSE(onScreen("open sesame"));
}

TEST_F(PassPhraseDialog, OpensEmptyEvenAfterAPassPhraseWasSet) {
    start(std::string("\n\n\n\n"));
    hb->type("first");
    hb->key(kbEnter);
    app->ChangePass();
    hb->check([&] { EXPECT_EQ(hb->text(22, 7, 36), std::string(36, ' ')); });
    hb->key(kbEnter); // OK on the empty line
    app->ChangePass();
    ASSERT_NE(getenv("PGPPASS"), nullptr) << "an empty pass phrase is still defined";
    EXPECT_STREQ(getenv("PGPPASS"), "");
    EXPECT_EQ(pgppassEntries(), 1);
}

TEST_F(PassPhraseDialog, CancelLeavesTheEnvironmentAlone) {
    start(std::string("\n\n\n\n"));
    const ushort endings[] = {kbEsc, kbAltC};
    for (ushort ending : endings) {
        hb->type("typed");
        hb->key(ending);
        app->ChangePass();
        EXPECT_EQ(getenv("PGPPASS"), nullptr);
    }
    setenv("PGPPASS", "inherited", 1);
    hb->type("typed");
    hb->key(kbEsc);
    app->ChangePass();
    EXPECT_STREQ(getenv("PGPPASS"), "inherited");
}

TEST_F(PassPhraseDialog, SecondOkReplacesTheFirstInOneEntry) {
    start(std::string("\n\n\n\n"));
    setenv("PGPPASS", "inherited", 1);
    hb->type("one");
    hb->key(kbEnter);
    app->ChangePass();
    hb->type("two words");
    hb->key(kbEnter);
    app->ChangePass();
    EXPECT_STREQ(getenv("PGPPASS"), "two words");
    EXPECT_EQ(pgppassEntries(), 1);
    EXPECT_STREQ(pass_word, "PGPPASS=two words");
}

TEST_F(PassPhraseDialog, TakesAtMost127Characters) {
    start(std::string("\n\n\n\n"));
    std::string phrase(127, 'p');
    hb->type(phrase + "xyz");
    hb->key(kbEnter);
    app->ChangePass();
    EXPECT_EQ(std::string(getenv("PGPPASS")), phrase);
    EXPECT_EQ(std::strlen(pass_word), 135u);
}

TEST(PassPhrase, SetPassPhraseHandsTheStringToTheEnvironment) {
    unsetenv("PGPPASS");
    ASSERT_TRUE(setPassPhrase("a b"));
    EXPECT_EQ(getenv("PGPPASS"), pass_word + 8) << "the environment holds the string itself";
    unsetenv("PGPPASS");
}

} // namespace
