// What another user controls is never used: config.txt in a folder others
// may write or reached through a link, a PGP home or GnuPG folder that is
// not the user's alone, a secring.bak that is shared, and output names a
// message chooses. The tests run as root, so a file chowned to uid 4242
// stands for another user's.
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

const uid_t kOtherUser = 4242;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

uid_t ownerOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_uid;
}

// gpg on a GnuPG home of its own, standing in for a correspondent's.
int senderGpg(const std::string& gnupgHome, const std::vector<std::string>& args) {
    std::vector<std::string> full = {"gpg",   "--homedir",     gnupgHome, "--batch",
                                     "--yes", "--trust-model", "always"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execvp("gpg", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// ./config.txt counts only as a file of the user's own, in a folder that is
// the user's (or root's) and that no one else may write, and never through
// a link; the PGP home's file is read from the one descriptor its checks saw.
TEST_F(EngineTest, ConfigIsReadOnlyWhenNoOneElseControlsIt) {
    writeAll(path("a.txt"), "a\n");
    auto armoured = [&](const std::string& note) {
        remove(path("a.txt.asc").c_str());
        remove(path("a.txt.pgp").c_str());
        Result e = pgp({"-e", "a.txt", "alice"});
        EXPECT_EQ(e.code, 0) << e.all();
        if (!note.empty()) {
            EXPECT_NE(e.err.find(note), std::string::npos) << e.err;
        }
        EXPECT_NE(fileExists(path("a.txt.asc")), fileExists(path("a.txt.pgp"))) << e.all();
        return fileExists(path("a.txt.asc"));
    };
    // A link to a file of the user's is not a settings file.
    writeAll(path("notes.txt"), "ARMOR = on\n");
    ASSERT_EQ(symlink("notes.txt", path("config.txt").c_str()), 0);
    EXPECT_FALSE(armoured(work + "/config.txt is not read: it is a link"));
    ASSERT_EQ(remove(path("config.txt").c_str()), 0);
    writeAll(path("config.txt"), "ARMOR = on\n");
    EXPECT_TRUE(armoured(""));
    // A folder others may write: the file could be swapped between any check
    // and the reading.
    const std::string folderNote =
        work + "/config.txt is not read: its folder is not yours, or others may write it";
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    EXPECT_FALSE(armoured(folderNote));
    ASSERT_EQ(chmod(work.c_str(), 0770), 0);
    EXPECT_FALSE(armoured(folderNote));
    ASSERT_EQ(chmod(work.c_str(), 0755), 0);
    EXPECT_TRUE(armoured(""));
    // Another user's folder.
    ASSERT_EQ(chown(work.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(armoured(folderNote));
    ASSERT_EQ(chown(work.c_str(), 0, 0), 0);
    // Nothing to say when there is no config.txt in such a folder.
    ASSERT_EQ(remove(path("config.txt").c_str()), 0);
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    Result quiet = pgp({"-e", "a.txt", "alice", "+force"});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err.find("is not read"), std::string::npos) << quiet.err;
    ASSERT_EQ(chmod(work.c_str(), 0700), 0);

    // The PGP home's config.txt may be a link of the user's, but what it
    // reaches must be the user's and closed to others.
    const std::string foreign = root + "/foreign.txt";
    writeAll(foreign, "ARMOR = on\n");
    ASSERT_EQ(chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(symlink(foreign.c_str(), (home + "/config.txt").c_str()), 0);
    EXPECT_FALSE(
        armoured(home + "/config.txt is not read: it is not yours, or others may write it"));
    ASSERT_EQ(chown(foreign.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(foreign.c_str(), 0600), 0);
    EXPECT_TRUE(armoured(""));
    ASSERT_EQ(chmod(foreign.c_str(), 0620), 0);
    EXPECT_FALSE(armoured("config.txt is not read: it is not yours, or others may write it"));
    // A refused home file is not replaced by the current directory's.
    ASSERT_EQ(remove((home + "/config.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((home + "/config.txt").c_str(), 0600), 0);
    writeAll(path("config.txt"), "ARMOR = on\n");
    EXPECT_FALSE(armoured(home + "/config.txt is not read: it is not a regular file"));
}

// The PGP home and its GnuPG folders as GnuPG checks its home: the user's,
// closed to others, not links elsewhere; otherwise nothing runs, exit 17.
TEST_F(EngineTest, APgpHomeOthersControlIsRefused) {
    const std::string evil = root + "/evil";
    auto plant = [&](const std::string& name) {
        mkdir(evil.c_str(), 0755);
        writeAll(evil + "/gpg.conf", "hidden-encrypt-to 0xDEADBEEF\n");
        ASSERT_EQ(chown(evil.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(chmod(evil.c_str(), 0755), 0);
        ASSERT_EQ(symlink(evil.c_str(), (home + "/" + name).c_str()), 0);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
        std::string reason; // the refused path and why
    };
    std::string gnupg1 = home + "/gnupg1";
    std::vector<Case> cases = {
        {"home 0777", [&] { chmod(home.c_str(), 0777); }, [&] { chmod(home.c_str(), 0700); },
         "'" + home + "' may be written by others"},
        {"home 0770", [&] { chmod(home.c_str(), 0770); }, [&] { chmod(home.c_str(), 0700); },
         "'" + home + "' may be written by others"},
        {"home owned by another", [&] { chown(home.c_str(), kOtherUser, kOtherUser); },
         [&] { chown(home.c_str(), 0, 0); }, "'" + home + "' is not yours"},
        {"gnupg1 a link", [&] { plant("gnupg1"); }, [&] { remove(gnupg1.c_str()); },
         "'" + gnupg1 + "' is a link"},
        {"gnupg a link",
         [&] {
             rename((home + "/gnupg").c_str(), (home + "/gnupg.mine").c_str());
             plant("gnupg");
         },
         [&] {
             remove((home + "/gnupg").c_str());
             rename((home + "/gnupg.mine").c_str(), (home + "/gnupg").c_str());
         },
         "'" + home + "/gnupg' is a link"},
        {"gnupg another's", [&] { chown((home + "/gnupg").c_str(), kOtherUser, kOtherUser); },
         [&] { chown((home + "/gnupg").c_str(), 0, 0); }, "'" + home + "/gnupg' is not yours"},
        {"gnupg1 0777",
         [&] {
             mkdir(gnupg1.c_str(), 0700);
             chmod(gnupg1.c_str(), 0777);
         },
         [&] { rmdir(gnupg1.c_str()); }, "'" + gnupg1 + "' may be written by others"},
    };
    writeAll(path("s.txt"), "secret\n");
    for (const auto& c : cases) {
        c.make();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-kv"}, {"-e", "s.txt", "alice"}}) {
            Result r = pgp(args);
            EXPECT_EQ(r.code, 17) << c.what << r.all();
            EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.what << r.out;
            EXPECT_EQ(r.out.find("matching key"), std::string::npos) << c.what << r.out;
        }
        EXPECT_FALSE(fileExists(path("s.txt.pgp"))) << c.what;
        // Where standard output carries the data, the refusal goes to
        // standard error and nothing passes for the output.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-fe", "alice"}, {"-kxaf", "alice"}, {"s.txt", "-o", "-"}}) {
            Result r = pgp(args, "secret\n");
            EXPECT_EQ(r.code, 17) << c.what << " " << args[0] << r.all();
            EXPECT_EQ(r.out, "") << c.what << " " << args[0];
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << " " << args[0] << r.err;
        }
        // Another's folder keeps its owner and mode.
        if (fileExists(evil)) {
            EXPECT_EQ(ownerOf(evil), kOtherUser) << c.what;
            EXPECT_EQ(modeOf(evil), 0755u) << c.what;
        }
        c.undo();
        remove((evil + "/gpg.conf").c_str());
        rmdir(evil.c_str());
        EXPECT_EQ(pgp({"-kv", "alice"}).code, 0) << c.what;
    }
    // PGPPATH may be a link, but not another user's.
    const std::string link = root + "/homelink";
    ASSERT_EQ(symlink(home.c_str(), link.c_str()), 0);
    Options viaLink;
    viaLink.env["PGPPATH"] = link;
    EXPECT_EQ(pgp({"-kv", "alice"}, viaLink).code, 0);
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    Result foreignLink = pgp({"-kv", "alice"}, viaLink);
    EXPECT_EQ(foreignLink.code, 17);
    EXPECT_NE(foreignLink.out.find("'" + link + "' is a link of another user's"), std::string::npos)
        << foreignLink.out;
    // The engine's own folders, readable by others, are closed again.
    ASSERT_EQ(chmod((home + "/gnupg").c_str(), 0755), 0);
    EXPECT_EQ(pgp({"-kv", "alice"}).code, 0);
    EXPECT_EQ(modeOf(home + "/gnupg"), 0700u);
}

// The copy of a removed secret key goes only into a private file of the
// user's own: made 0600 if it was not, refused when it is shared.
TEST_F(EngineTest, SecringBakIsPrivateOrRefused) {
    const std::string backup = home + "/secring.bak";
    Options pass;
    pass.env["PGPPASS"] = kAlicePass;
    pass.input = "y\n";
    // Shared with another name (a hard link), or another user's: refused, and
    // nothing is removed.
    const std::string other = root + "/other.txt";
    writeAll(other, "other\n");
    ASSERT_EQ(link(other.c_str(), backup.c_str()), 0);
    Result linked = pgp({"-kr", "alice", "+force"}, pass);
    EXPECT_EQ(linked.code, 16) << linked.all();
    EXPECT_NE(linked.out.find("'" + backup + "' is not a private file of yours"), std::string::npos)
        << linked.out;
    EXPECT_TRUE(readAll(other) == "other\n"); // untouched
    EXPECT_EQ(pgp({"-kv", "alice", "secring.pgp"}).code, 0);
    ASSERT_EQ(remove(backup.c_str()), 0);
    writeAll(backup, "");
    ASSERT_EQ(chown(backup.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(pgp({"-kr", "alice", "+force"}, pass).code, 16);
    EXPECT_EQ(readAll(backup), "");
    ASSERT_EQ(remove(backup.c_str()), 0);
    // A link of any kind is not followed.
    ASSERT_EQ(symlink(other.c_str(), backup.c_str()), 0);
    EXPECT_EQ(pgp({"-kr", "alice", "+force"}, pass).code, 16);
    EXPECT_TRUE(readAll(other) == "other\n"); // untouched
    ASSERT_EQ(remove(backup.c_str()), 0);
    // An existing copy readable by others is made private as the key is added.
    writeAll(backup, "");
    ASSERT_EQ(chmod(backup.c_str(), 0644), 0);
    Result kept = pgp({"-kr", "alice", "+force"}, pass);
    ASSERT_EQ(kept.code, 0) << kept.all();
    EXPECT_EQ(modeOf(backup), 0600u);
    EXPECT_FALSE(readAll(backup).empty());
    EXPECT_EQ(pgp({"-kv", "alice", "secring.pgp"}).code, 67);
}

// A saved mail holds blocks that name themselves: without -p the names come
// from the mail's own name; with -p the sender's plain names are used, never
// a hidden one, and every block gets a name of its own.
TEST_F(EngineTest, AMessageDoesNotChooseWhereItIsWritten) {
    const std::string sender = root + "/sender";
    const std::string senderHome = sender + "/gnupg";
    mkdir(sender.c_str(), 0700);
    mkdir(senderHome.c_str(), 0700);
    homesUsed.push_back(sender);
    ASSERT_EQ(pgp({"-kxa", "alice", "alice.asc"}).code, 0);
    ASSERT_EQ(senderGpg(senderHome, {"--import", path("alice.asc")}), 0);
    const std::vector<std::pair<std::string, std::string>> blocks = {
        {".profile", "export PATH=/tmp/x\n"},
        {"t.txt", "first t\n"},
        {"t.txt", "second t\n"},
        {"../escaped.txt", "escaped\n"},
    };
    std::string mail = "From: someone\n\nSee below.\n\n";
    for (size_t n = 0; n < blocks.size(); ++n) {
        std::string plain = root + "/plain" + std::to_string(n);
        std::string block = plain + ".asc";
        writeAll(plain, blocks[n].second);
        ASSERT_EQ(senderGpg(senderHome, {"-e", "-a", "-r", "alice", "--set-filename",
                                         blocks[n].first, "-o", block, plain}),
                  0);
        mail += readAll(block) + "\n-- \n";
    }
    auto noneOfTheSendersNames = [&](const std::string& where) {
        for (const char* name : {".profile", "t.txt", "escaped.txt"})
            EXPECT_FALSE(fileExists(path(name))) << where << " " << name;
        EXPECT_FALSE(fileExists(root + "/escaped.txt")) << where;
    };
    for (const std::string input : {"savedmail", "saved.txt"}) {
        writeAll(path(input), mail);
        Result r = pgp({input}, withPass(kAlicePass));
        EXPECT_EQ(r.code, 0) << input << r.all();
        noneOfTheSendersNames(input);
        EXPECT_EQ(readAll(path(input)), mail);
        EXPECT_EQ(readAll(path(input + ".out")), blocks[0].second) << input;
        for (size_t n = 2; n <= blocks.size(); ++n)
            EXPECT_EQ(readAll(path(input + "." + std::to_string(n) + ".out")), blocks[n - 1].second)
                << input << " block " << n;
    }
    // Another run over the same mail: the names it wrote are asked about,
    // never replaced unasked.
    Result again = pgp({"savedmail", "+batchmode"}, withPass(kAlicePass));
    EXPECT_NE(again.code, 0);
    EXPECT_EQ(readAll(path("savedmail.out")), blocks[0].second);

    // -p: the sender's base name, unless it is hidden; two blocks of one name
    // get two files.
    const std::string p = root + "/p";
    mkdir(p.c_str(), 0700);
    writeAll(p + "/mail", mail);
    work = p;
    Result named = pgp({"-p", "mail"}, withPass(kAlicePass));
    EXPECT_EQ(named.code, 0) << named.all();
    EXPECT_FALSE(fileExists(p + "/.profile"));
    EXPECT_NE(named.out.find("'.profile'"), std::string::npos) << named.out;
    EXPECT_EQ(readAll(p + "/mail.out"), blocks[0].second);
    EXPECT_EQ(readAll(p + "/t.txt"), blocks[1].second);
    EXPECT_EQ(readAll(p + "/t.txt.2"), blocks[2].second);
    EXPECT_EQ(readAll(p + "/escaped.txt"), blocks[3].second);
    EXPECT_FALSE(fileExists(root + "/escaped.txt"));
    // Nor is the input itself written over by the name it carries.
    const std::string own = root + "/own";
    writeAll(own, "own\n");
    ASSERT_EQ(senderGpg(senderHome, {"-e", "-a", "-r", "alice", "--set-filename", "ownmail", "-o",
                                     p + "/ownmail", own}),
              0);
    const std::string message = readAll(p + "/ownmail");
    Result self = pgp({"-p", "ownmail", "+force"}, withPass(kAlicePass));
    EXPECT_EQ(self.code, 0) << self.all();
    EXPECT_EQ(readAll(p + "/ownmail"), message);
    EXPECT_EQ(readAll(p + "/ownmail.2"), "own\n");
}
