// Debian's mutt, with the PGP 2 settings it ships (pgp2.rc, unchanged),
// calling the engine as its "pgp" in a real terminal: mail signed,
// encrypted and both, as PGP/MIME and inline, for a newer key and for a
// PGP 2.x key, read on the other side; a key attached to a mail, checked,
// and taken in from one; a clear-signed letter with dash-escaped lines.
//
// Each side has a PGP home with a newer key made by pgp -kg and a PGP 2.x
// key pair made by pgp2gen (pubring.pgp and secring.pgp as PGP 2.x writes
// them, the home's own rings). A stand-in for sendmail saves each message
// mutt sends as out/N.eml.
#include "../harness/files.h"
#include "../harness/tmux_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kRingReader[] = "/usr/lib/mutt/mutt_pgpring";
const char kAlicePass[] = "alice mutt pass";
const char kBobPass[] = "bob mutt pass";
const char kCarolPass[] = "carol old pass";
// Bob keeps one pass phrase for both his keys: mutt asks once and gives it
// to every run.

bool onPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Debian's sample settings for PGP 2, where the package put them.
std::string samplePgp2Settings() {
    for (const char* dir : {"/usr/share/doc/mutt/examples", "/usr/share/doc/mutt/samples"})
        for (const char* name : {"pgp2.rc", "pgp2.rc.gz"})
            if (fs::exists(fs::path(dir) / name))
                return (fs::path(dir) / name).string();
    return "";
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string shellWord(const fs::path& p) {
    return "'" + p.string() + "'";
}

// One mail to send: who to, what, and how it is protected.
struct Outgoing {
    std::string to;
    std::string subject;
    std::string body;
    char security = 0; // 's' sign, 'e' encrypt, 'b' both, 0 plain
    bool inlinePgp = false;
    std::string signAs; // pgp_sign_as; empty: the default key
    std::string passphrase;
    bool checkKey = false;   // "c" in the key menu before the key is chosen
    std::string attachKey{}; // a key id to attach with Esc-k
};

class MuttTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!onPath("mutt") || access(kRingReader, X_OK) != 0)
            skipWhy = "mutt (Debian package mutt) is not installed";
        else if (samplePgp2Settings().empty())
            skipWhy = "mutt's sample pgp2.rc is not installed (no /usr/share/doc/mutt)";
        if (!skipWhy.empty())
            return;
        char tmpl[] = "/tmp/mutt-e2e-XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "out");
        fs::create_symlink(ENGINE_BINARY, root / "bin" / "pgp");
        // The sample as Debian ships it, unpacked here at run time.
        if (run("zcat -f " + shellWord(samplePgp2Settings()) + " > " +
                shellWord(root / "pgp2.rc")) != 0)
            setupFailed = "cannot read " + samplePgp2Settings();
        writeFile(root / "sendmail",
                  "#!/bin/sh\n"
                  "# Saves the message mutt hands over as out/N.eml, once it is whole.\n"
                  "dir=$(dirname \"$0\")/out\n"
                  "n=$(ls \"$dir\" | grep -c '\\.eml$')\n"
                  "cat > \"$dir/part.$$\" && mv \"$dir/part.$$\" \"$dir/$((n + 1)).eml\"\n");
        fs::permissions(root / "sendmail", fs::perms::owner_all);
        writeMuttrc("alice", "Alice New <alice@example.org>");
        writeMuttrc("bob", "Bob New <bob@example.org>");
        makeHomes();
    }
    static void TearDownTestSuite() {
        if (root.empty())
            return;
        for (const char* side : {"alice", "bob"})
            run("gpgconf --homedir " + shellWord(root / side / "gnupg") +
                " --kill gpg-agent >/dev/null 2>&1");
        if (!getenv("VELUM_E2E_KEEP"))
            fs::remove_all(root);
    }
    void SetUp() override {
        if (!skipWhy.empty())
            GTEST_SKIP() << skipWhy;
        ASSERT_TRUE(setupFailed.empty()) << setupFailed;
    }

    static void writeMuttrc(const std::string& side, const std::string& from) {
        const std::string r = root.string();
        writeFile(root / ("muttrc." + side),
                  "set folder=" + r +
                      "/tmp\n"
                      "set spoolfile=" +
                      r + "/tmp/" + side +
                      ".inbox\n"
                      "set mbox_type=mbox\n"
                      "set tmpdir=" +
                      r +
                      "/tmp\n"
                      "set sendmail=" +
                      r +
                      "/sendmail\n"
                      "set from=\"" +
                      from +
                      "\"\n"
                      "set use_from=yes\n"
                      "set record=\"\" copy=no move=no quit=yes postpone=no\n"
                      "set editor=true edit_headers=no autoedit=no abort_unmodified=no\n"
                      "set crypt_use_gpgme=no crypt_autosign=no crypt_autoencrypt=no\n"
                      "set crypt_verify_sig=yes pgp_autoinline=no\n"
                      "set wait_key=yes sleep_time=0 beep=no markers=no\n"
                      "ignore *\nunignore subject\n"
                      "source " +
                      r +
                      "/pgp2.rc\n"
                      "unset pgp_use_gpg_agent\n");
        writeFile(root / "tmp" / (side + ".inbox"), "");
    }

    // The engine in `side`'s home; its exit status.
    static int pgp(const std::string& side, const std::string& args, const std::string& input = "",
                   const std::string& pass = "") {
        const fs::path in = root / "tmp" / "pgp.in";
        writeFile(in, input);
        const std::string withPass = pass.empty() ? "" : "PGPPASS='" + pass + "' ";
        return run("cd " + shellWord(root / "tmp") + " && " + withPass +
                   "PGPPATH=" + shellWord(root / side) + " HOME=" + shellWord(root) + " " +
                   shellWord(root / "bin" / "pgp") + " " + args + " < " + shellWord(in) +
                   " > /dev/null 2>&1");
    }

    static void makeHomes() {
        const std::string gen = PGP2GEN_BINARY;
        struct Side {
            const char* name;
            const char* newer;
            const char* newerPass;
            const char* old;
            const char* oldPass;
        };
        const Side sides[] = {{"alice", "Alice New <alice@example.org>", kAlicePass,
                               "Carol Old <carol@example.net>", kCarolPass},
                              {"bob", "Bob New <bob@example.org>", kBobPass,
                               "Dave Old <dave@example.net>", kBobPass}};
        for (const Side& s : sides) {
            // First the PGP 2.x home, as PGP 2.x left it; then a newer key in it.
            fs::create_directories(root / s.name);
            fs::permissions(root / s.name, fs::perms::owner_all);
            if (run(gen + " keypair " + shellWord(root / s.name) + " --bits 768 --uid '" + s.old +
                    "' --pass '" + s.oldPass + "' > /dev/null") != 0 ||
                pgp(s.name, "-kg",
                    std::string("2048\n") + s.newer + "\n" + s.newerPass + "\n" + s.newerPass +
                        "\n") != 0) {
                setupFailed = std::string("cannot make the keys of ") + s.name;
                return;
            }
            fs::remove(root / s.name / "key.asc");
        }
        // Each side's public keys go to the other.
        const std::string keys = shellWord(root / "tmp" / "keys.asc");
        for (const auto& [from, to] : {std::pair{"alice", "bob"}, std::pair{"bob", "alice"}}) {
            fs::remove(root / "tmp" / "keys.asc");
            if (pgp(from, "-kxa \"\" " + keys + " +batchmode") != 0 ||
                pgp(to, "-ka " + keys + " +batchmode") != 0)
                setupFailed = std::string("cannot give ") + from + "'s keys to " + to;
        }
        // A key Alice alone has, to send by mail.
        fs::create_directories(root / "erin");
        if (run(gen + " keypair " + shellWord(root / "erin") +
                " --bits 768 --uid 'Erin Old <erin@example.net>' --pass e > /dev/null") != 0 ||
            pgp("alice", "-ka " + shellWord(root / "erin" / "pubring.pgp") + " +batchmode") != 0)
            setupFailed = "cannot make Erin's key";
    }

    TmuxSession::Options options(const std::string& side) const {
        TmuxSession::Options o;
        o.cwd = (root / "tmp").string();
        o.width = 100;
        o.height = 40;
        o.env["PGPPATH"] = (root / side).string();
        o.env["HOME"] = root.string();
        return o;
    }

    // mutt as `side` runs it, with the engine as "pgp" and the ring reader
    // the sample names without a folder on its PATH (set in the command:
    // tmux gives the first program the server's own PATH).
    static std::vector<std::string> mutt(const std::string& side,
                                         const std::vector<std::string>& args) {
        const char* path = getenv("PATH");
        std::vector<std::string> command = {
            "env",
            "PATH=" + (root / "bin").string() + ":/usr/lib/mutt:" + (path ? path : "/usr/bin:/bin"),
            "mutt",
            "-n",
            "-F",
            (root / ("muttrc." + side)).string()};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    // Waits until one of `texts` shows (its index) or `done` holds (the
    // number of texts); -1 on a timeout.
    static int waitForOneOf(const TmuxSession& t, const std::vector<std::string>& texts,
                            const std::function<bool()>& done = nullptr,
                            int timeoutMs = defaultTimeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (done && done())
                return static_cast<int>(texts.size());
            const std::string pane = t.capture();
            for (size_t i = 0; i < texts.size(); ++i)
                if (pane.find(texts[i]) != std::string::npos)
                    return static_cast<int>(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // mutt drops what is typed while it sets up a prompt: each answer waits
    // until mutt waits for it.
    static void ready(const TmuxSession& t) { EXPECT_TRUE(t.waitForInputWait("mutt")); }

    static size_t sentSoFar() {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(root / "out"))
            n += e.path().extension() == ".eml";
        return n;
    }

    // Sends `m` from Alice's side with mutt; the message as it was sent.
    std::string send(const Outgoing& m) {
        const size_t before = sentSoFar();
        const fs::path body = root / "tmp" / "body.txt";
        writeFile(body, m.body);
        std::vector<std::string> args;
        if (!m.signAs.empty())
            args = {"-e", "set pgp_sign_as=" + m.signAs};
        args.insert(args.end(), {"-s", m.subject, "-i", body.string(), m.to});
        TmuxSession t(mutt("alice", args), options("alice"));
        EXPECT_TRUE(t.waitFor("To: " + m.to));
        t.sendKeys({"Enter"});
        // The subject is offered for a last look, then the compose menu.
        if (waitForOneOf(t, {"Mutt: Compose", "Subject: " + m.subject}) == 1)
            t.sendKeys({"Enter"});
        EXPECT_TRUE(t.waitFor("Mutt: Compose"));
        if (!m.attachKey.empty())
            attachKey(t, m);
        if (m.security) {
            t.sendText("p");
            EXPECT_TRUE(t.waitFor("PGP (e)ncrypt, (s)ign"));
            t.sendText(std::string(1, m.security));
            EXPECT_TRUE(t.waitFor("Security: "));
            if (m.inlinePgp) {
                t.sendText("p");
                EXPECT_TRUE(t.waitFor("(i)nline"));
                t.sendText("i");
                EXPECT_TRUE(t.waitFor("(inline PGP)"));
            }
        }
        t.sendText("y");
        // The keys, the pass phrase, in whatever order mutt asks, until the
        // message is saved.
        auto saved = [&] { return sentSoFar() > before; };
        bool checked = false;
        for (;;) {
            int asked = waitForOneOf(t,
                                     {"Do you really want to use the key?",
                                      "Enter PGP passphrase:", "PGP keys matching"},
                                     saved);
            if (asked == 0) {
                t.sendText("y");
                EXPECT_TRUE(t.waitForGone("Do you really want to use the key?"));
            } else if (asked == 1) {
                t.sendText(m.passphrase);
                t.sendKeys({"Enter"});
                EXPECT_TRUE(t.waitForGone("Enter PGP passphrase:"));
            } else if (asked == 2) {
                if (m.checkKey && !checked) {
                    checked = true;
                    t.sendText("c");
                    EXPECT_TRUE(t.waitFor("1 matching key found."));
                    t.sendText("i");
                    EXPECT_TRUE(t.waitFor("PGP keys matching"));
                }
                t.sendKeys({"Enter"});
                // The menu stays up under the question about the key.
                auto moved = [&] {
                    const std::string pane = t.capture();
                    return pane.find("PGP keys matching") == std::string::npos ||
                           pane.find("Do you really want") != std::string::npos;
                };
                EXPECT_EQ(waitForOneOf(t, {}, moved), 0);
            } else {
                EXPECT_EQ(asked, 3) << t.dump();
                break;
            }
        }
        EXPECT_TRUE(t.waitForExit()) << t.dump();
        EXPECT_EQ(sentSoFar(), before + 1);
        return readFile(root / "out" / (std::to_string(before + 1) + ".eml"));
    }

    // Esc-k: the key is looked up on the ring, checked, and attached.
    void attachKey(TmuxSession& t, const Outgoing& m) {
        t.sendKeys({"M-k"});
        EXPECT_TRUE(t.waitFor("Please enter the key ID:"));
        t.sendText(m.attachKey);
        t.sendKeys({"Enter"});
        EXPECT_TRUE(t.waitFor("PGP keys matching"));
        t.sendText("c");
        EXPECT_TRUE(t.waitFor("1 matching key found."));
        t.sendText("i");
        EXPECT_TRUE(t.waitFor("PGP keys matching"));
        t.sendKeys({"Enter"});
        EXPECT_TRUE(t.waitFor("PGP Key 0x"));
    }

    // The saved messages as Bob's mailbox, in the order sent.
    static void deliver(const std::vector<std::string>& messages) {
        std::string box;
        for (const auto& m : messages) {
            box += "From alice@example.org Sun Jan  3 01:00:00 2027\n";
            std::istringstream lines(m);
            for (std::string line; std::getline(lines, line);)
                box += (line.rfind("From ", 0) == 0 ? ">" : "") + line + "\n";
            box += "\n";
        }
        writeFile(root / "tmp" / "bob.inbox", box);
    }

    static fs::path root;
    static std::string skipWhy;
    static std::string setupFailed;
};

fs::path MuttTest::root;
std::string MuttTest::skipWhy;
std::string MuttTest::setupFailed;

// What Bob should see of one message.
struct Expected {
    std::string marker; // a line of the body, shown only once it is read
    std::string signer; // "Good signature from user" this one; empty: not signed
};

} // namespace

TEST_F(MuttTest, MailSignedAndEncryptedForNewerAndPgp2KeysIsReadOnTheOtherSide) {
    struct Case {
        Outgoing mail;
        Expected seen;
    };
    std::vector<Case> cases = {
        {{"bob@example.org", "signed, newer key", "one: signed by Alice\n", 's', false, "",
          kAlicePass},
         {"one: signed by Alice", "Alice New <alice@example.org>"}},
        {{"dave@example.net", "encrypted to a PGP 2.x key", "two: for Dave only\n", 'e', false, "",
          "", true},
         {"two: for Dave only", ""}},
        {{"bob@example.org", "both, newer key", "three: signed and sealed\n", 'b', false, "",
          kAlicePass},
         {"three: signed and sealed", "Alice New <alice@example.org>"}},
        {{"dave@example.net", "both, PGP 2.x key", "four: as in 1996\n", 'b', false, "carol",
          kCarolPass},
         {"four: as in 1996", "Carol Old <carol@example.net>"}},
        {{"dave@example.net", "inline, PGP 2.x key", "five: inline and old\n", 'b', true, "carol",
          kCarolPass},
         {"five: inline and old", "Carol Old <carol@example.net>"}},
        {{"bob@example.org", "inline, newer key", "six: inline for Bob\n", 'e', true, "", ""},
         {"six: inline for Bob", ""}},
        {{"dave@example.net", "signed, PGP 2.x key", "seven: Carol signs\n", 's', false, "carol",
          kCarolPass},
         {"seven: Carol signs", "Carol Old <carol@example.net>"}},
    };
    std::vector<std::string> sent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mail.subject);
        sent.push_back(send(c.mail));
        const std::string& m = sent.back();
        if (c.mail.inlinePgp) {
            EXPECT_NE(m.find("-----BEGIN PGP MESSAGE-----"), std::string::npos) << m;
        } else if (c.mail.security == 's') {
            EXPECT_NE(m.find("multipart/signed"), std::string::npos) << m;
        } else {
            EXPECT_NE(m.find("multipart/encrypted"), std::string::npos) << m;
        }
        if (c.mail.security != 's') {
            EXPECT_EQ(m.find(c.seen.marker), std::string::npos) << "sent in the clear: " << m;
        }
    }
    ASSERT_EQ(sent.size(), cases.size());

    deliver(sent);
    TmuxSession t(mutt("bob", {}), options("bob"));
    ASSERT_TRUE(t.waitFor("Msgs:" + std::to_string(cases.size())));
    t.sendKeys({"Enter"});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].mail.subject);
        const Expected& e = cases[i].seen;
        int shown = waitForOneOf(t, {"Enter PGP passphrase:", e.marker});
        if (shown == 0) {
            t.sendText(kBobPass);
            t.sendKeys({"Enter"});
            shown = waitForOneOf(t, {"Enter PGP passphrase:", e.marker});
        }
        ASSERT_EQ(shown, 1) << t.dump();
        const std::string pane = t.capture();
        if (!e.signer.empty()) {
            EXPECT_NE(pane.find("Good signature from user \"" + e.signer + "\"."),
                      std::string::npos)
                << pane;
        }
        if (i + 1 < cases.size())
            t.sendText("j");
    }
    t.sendText("q");
    EXPECT_TRUE(t.waitFor("Msgs:"));
    t.sendText("q");
    EXPECT_TRUE(t.waitForExit());
}

TEST_F(MuttTest, AKeyIsAttachedCheckedAndTakenInFromAMail) {
    Outgoing m;
    m.to = "bob@example.org";
    m.subject = "Erin's key";
    m.body = "Here is Erin's key.\n";
    m.attachKey = "erin";
    const std::string mail = send(m);
    EXPECT_NE(mail.find("Content-Type: application/pgp-keys"), std::string::npos) << mail;
    EXPECT_NE(mail.find("-----BEGIN PGP PUBLIC KEY BLOCK-----"), std::string::npos) << mail;

    deliver({mail});
    TmuxSession t(mutt("bob", {}), options("bob"));
    ASSERT_TRUE(t.waitFor("Msgs:1"));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitFor("Here is Erin's key."));
    // Ctrl-K: the engine's -ka on the key, in the terminal, with its question.
    t.sendKeys({"C-k"});
    ASSERT_TRUE(t.waitFor("New key: Erin Old <erin@example.net>")) << t.dump();
    int asked = waitForOneOf(t, {"(y/N)?", "Press any key to continue"});
    if (asked == 0) {
        t.sendText("n");
        t.sendKeys({"Enter"});
    }
    ASSERT_TRUE(t.waitFor("Press any key to continue"));
    t.sendKeys({"Enter"});
    EXPECT_TRUE(t.waitForGone("Press any key to continue"));
    EXPECT_TRUE(t.waitFor("Here is Erin's key."));
    EXPECT_NE(readFile(root / "bob" / "pubring.pgp").find("Erin Old"), std::string::npos);
    t.sendText("q");
    EXPECT_TRUE(t.waitFor("Msgs:"));
    t.sendText("q");
    EXPECT_TRUE(t.waitForExit());
}

TEST_F(MuttTest, AClearSignedLetterWithDashedLinesReadsAsWritten) {
    // Made by the engine as PGP 2.x users made them (pgp -sta), sent as it is.
    const fs::path letter = root / "tmp" / "dashes.txt";
    writeFile(letter, "Agenda:\n- first item\n-- second item\n---\nend of agenda\n");
    ASSERT_EQ(
        pgp("alice", "-sta " + shellWord(letter) + " -u carol +batchmode +force", "", kCarolPass),
        0);
    const std::string clearSigned = readFile(letter.string() + ".asc");
    ASSERT_NE(clearSigned.find("\n- - first item\n- -- second item\n- ---\n"), std::string::npos)
        << clearSigned;
    // Marked as mutt marks such a letter it sends.
    deliver({"From: Alice New <alice@example.org>\nTo: bob@example.org\nSubject: agenda\n"
             "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii; "
             "x-action=pgp-signed\n\n" +
             clearSigned});

    TmuxSession t(mutt("bob", {}), options("bob"));
    ASSERT_TRUE(t.waitFor("Msgs:1"));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitFor("end of agenda"));
    const std::string pane = t.capture();
    EXPECT_NE(pane.find("Good signature from user \"Carol Old <carol@example.net>\"."),
              std::string::npos)
        << pane;
    EXPECT_TRUE(t.waitForRow("- first item"));
    EXPECT_TRUE(t.waitForRow("-- second item"));
    EXPECT_TRUE(t.waitForRow("---"));
    EXPECT_EQ(pane.find("- - first item"), std::string::npos) << pane;
    t.sendText("q");
    EXPECT_TRUE(t.waitFor("Msgs:"));
    t.sendText("q");
    EXPECT_TRUE(t.waitForExit());
}
