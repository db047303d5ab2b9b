// The dialogue layer driven through a pipe, as a user's answers would arrive.
#include "engine/console.h"
#include "engine/passphrase.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace pgpengine;

namespace {

// A console reading `answers` and writing into a memory file.
struct Dialogue {
    explicit Dialogue(const std::string& answers, bool batch = false) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], answers.data(), answers.size()),
                  static_cast<ssize_t>(answers.size()));
        close(fds[1]);
        out = tmpfile();
        console = std::make_unique<Console>(fds[0], out, batch);
    }
    ~Dialogue() {
        console.reset();
        fclose(out);
    }
    std::string written() {
        fflush(out);
        rewind(out);
        std::string text;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, out)) > 0)
            text.append(buf, n);
        return text;
    }
    FILE* out;
    std::unique_ptr<Console> console;
};

StatusLog log(const std::string& text) {
    StatusLog l;
    l.addText(text);
    return l;
}

} // namespace

TEST(Console, YesNoQuestionsTakeTheirDefaults) {
    Dialogue d("y\n\nN\r\nyes please\n");
    EXPECT_TRUE(d.console->confirm("Overwrite (y/N)? ", false));
    EXPECT_TRUE(d.console->confirm("Display now (Y/n)? ", true)); // empty answer
    EXPECT_FALSE(d.console->confirm("Sure (y/N)? ", true));
    EXPECT_TRUE(d.console->confirm("Really (y/N)? ", false));
    EXPECT_FALSE(d.console->confirm("At end of input (y/N)? ", false));
    EXPECT_TRUE(d.console->confirm("At end of input (Y/n)? ", true));
    EXPECT_EQ(d.written(), "Overwrite (y/N)? Display now (Y/n)? Sure (y/N)? Really (y/N)? "
                           "At end of input (y/N)? At end of input (Y/n)? ");
}

TEST(Console, LinesAndBatchMode) {
    Dialogue d("new name.txt\nsecret words\n");
    EXPECT_EQ(d.console->ask("Enter new file name: ").value_or("?"), "new name.txt");
    EXPECT_EQ(d.console->askHidden("Enter pass phrase: ").value_or("?"), "secret words");
    EXPECT_FALSE(d.console->ask("more? "));
    EXPECT_EQ(d.written().find("secret"), std::string::npos); // never echoed
    Dialogue batch("y\n", true);
    EXPECT_FALSE(batch.console->confirm("Overwrite (y/N)? ", false));
    EXPECT_FALSE(batch.console->ask("Enter new file name: "));
    EXPECT_EQ(batch.written(), ""); // batch mode asks nothing
}

TEST(Passphrases, PgppassFirstThenTheUser) {
    Dialogue d("typed\n");
    Passphrases p(*d.console, std::string("from env"));
    StatusLog unlock = log("[GNUPG:] USERID_HINT 4CAC0817F0D3F45D Alice <a@x>\n"
                           "[GNUPG:] NEED_PASSPHRASE 4CAC0817F0D3F45D 4CAC0817F0D3F45D 1 0\n");
    EXPECT_EQ(p.maxTries(), 4);
    p.beginTry(0);
    EXPECT_EQ(p.answer(unlock).value_or(""), "from env");
    p.beginTry(1); // PGPPASS was wrong: ask
    EXPECT_EQ(p.answer(unlock).value_or(""), "typed");
    EXPECT_NE(d.written().find("Key for user ID \"Alice <a@x>\""), std::string::npos);
}

TEST(Passphrases, ConventionalNeverUsesPgppass) {
    Dialogue d("sym\n");
    Passphrases p(*d.console, std::string("from env"));
    p.beginTry(0);
    EXPECT_EQ(p.answer(log("[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n")).value_or(""), "sym");
}

TEST(Passphrases, BatchModeOnlyPgppass) {
    Dialogue d("typed\n", true);
    Passphrases none(*d.console, std::nullopt);
    EXPECT_EQ(none.maxTries(), 1);
    EXPECT_FALSE(none.answer(log("[GNUPG:] NEED_PASSPHRASE 1 1 1 0\n")));
    Passphrases env(*d.console, std::string("env"));
    EXPECT_EQ(env.answer(log("[GNUPG:] NEED_PASSPHRASE 1 1 1 0\n")).value_or(""), "env");
}

TEST(Passphrases, NewPassPhraseTypedTwice) {
    Dialogue d("one\ntwo\nsame\nsame\n");
    Passphrases p(*d.console, std::nullopt);
    EXPECT_EQ(p.askNew("intro").value_or(""), "same");
    EXPECT_NE(d.written().find("Pass phrases were different"), std::string::npos);
}
