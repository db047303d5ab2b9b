// The dialogue layer driven through a pipe, as a user's answers would arrive.
#include "engine/io/console.h"
#include "engine/io/passphrase.h"
#include "engine/backend/gnupg2/loopback.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <vector>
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

// What gpg's status lines ask a pass phrase for.
PassphraseRequest log(const std::string& text) {
    StatusLog l;
    l.addText(text);
    return passphraseRequest(l);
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
    // A pass phrase longer than any GnuPG takes is refused, and said.
    Dialogue tooLong(std::string(kMaxPassphraseLength + 1, 'p') + "\n");
    EXPECT_FALSE(tooLong.console->askHidden("Enter pass phrase: "));
    EXPECT_NE(tooLong.written().find("Error: a pass phrase may have at most 255 characters."),
              std::string::npos)
        << tooLong.written();
    Dialogue batch("y\n", true);
    EXPECT_FALSE(batch.console->confirm("Overwrite (y/N)? ", false));
    EXPECT_FALSE(batch.console->ask("Enter new file name: "));
    EXPECT_EQ(batch.written(), ""); // batch mode asks nothing
}

namespace {

GivenPassphrases given(std::optional<std::string> pgppass,
                       std::optional<std::string> pgppassfd = std::nullopt) {
    GivenPassphrases g;
    g.fromEnvironment = std::move(pgppass);
    g.fromDescriptor = std::move(pgppassfd);
    return g;
}

} // namespace

TEST(Passphrases, DescriptorBeforePgppassAndForConventionalToo) {
    Dialogue d("typed\n");
    Passphrases p(*d.console, given("from env", "from fd"));
    p.beginTry(0);
    EXPECT_EQ(p.answer(log("[GNUPG:] NEED_PASSPHRASE 1 1 1 0\n")).value_or(""), "from fd");
    EXPECT_EQ(p.answer(log("[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n")).value_or(""), "from fd");
    EXPECT_EQ(p.forConventionalEncryption("intro").value_or(""), "from fd");
    p.beginTry(1); // it was wrong: ask
    EXPECT_EQ(p.answer(log("[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n")).value_or(""), "typed");
}

TEST(Passphrases, PgppassFirstThenTheUser) {
    Dialogue d("typed\n");
    Passphrases p(*d.console, given("from env"));
    PassphraseRequest unlock =
        log("[GNUPG:] USERID_HINT 4CAC0817F0D3F45D Alice <a@x>\n"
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
    Passphrases p(*d.console, given("from env"));
    p.beginTry(0);
    EXPECT_EQ(p.answer(log("[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n")).value_or(""), "sym");
}

TEST(Passphrases, BatchModeOnlyPgppass) {
    Dialogue d("typed\n", true);
    Passphrases none(*d.console, given(std::nullopt));
    EXPECT_EQ(none.maxTries(), 1);
    EXPECT_FALSE(none.answer(log("[GNUPG:] NEED_PASSPHRASE 1 1 1 0\n")));
    Passphrases env(*d.console, given("env"));
    EXPECT_EQ(env.answer(log("[GNUPG:] NEED_PASSPHRASE 1 1 1 0\n")).value_or(""), "env");
}

TEST(Passphrases, NewPassPhraseTypedTwice) {
    Dialogue d("one\ntwo\nsame\nsame\n");
    Passphrases p(*d.console, given(std::nullopt));
    EXPECT_EQ(p.askNew("intro").value_or(""), "same");
    EXPECT_NE(d.written().find("Pass phrases were different"), std::string::npos);
}

namespace {

// A pseudo-terminal standing in for the user's terminal; the console reads
// its slave side, the test types into the master side.
struct Terminal {
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
    }
    ~Terminal() { close(master); }
    void type(const std::string& keys) {
        EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    bool echoes() const {
        struct termios t;
        return tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }
    int master = -1;
    int slave = -1; // owned by the console once handed over
};

// Output that notes, for every prompt written, whether the terminal echoed
// at that moment.
struct EchoWitness {
    const Terminal* terminal;
    std::vector<bool> echoWhenWritten;
};

ssize_t witnessWrite(void* cookie, const char*, size_t size) {
    auto* w = static_cast<EchoWitness*>(cookie);
    w->echoWhenWritten.push_back(w->terminal->echoes());
    return static_cast<ssize_t>(size);
}

} // namespace

TEST(Console, HiddenInputTurnsEchoOffBeforeThePromptAndKeepsTypeAhead) {
    Terminal term;
    EchoWitness witness{&term, {}};
    cookie_io_functions_t io{nullptr, witnessWrite, nullptr, nullptr};
    FILE* out = fopencookie(&witness, "w", io);
    ASSERT_NE(out, nullptr);
    setvbuf(out, nullptr, _IONBF, 0);
    auto console = std::make_unique<Console>(term.slave, out, false);

    // Typed before the prompt showed: it must still be read, not flushed away.
    term.type("secret\n");
    auto answer =
        std::async(std::launch::async, [&] { return console->askHidden("Enter pass phrase: "); });
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        term.type("lost\n"); // a flushed line would leave the console waiting
    EXPECT_EQ(answer.get().value_or(""), "secret");

    ASSERT_FALSE(witness.echoWhenWritten.empty());
    EXPECT_FALSE(witness.echoWhenWritten.front()) << "the prompt was written while echo was on";
    EXPECT_TRUE(term.echoes()) << "echo is switched back on afterwards";
    console.reset();
    fclose(out);
}
