#include "pgp/myspawn.h"
#include "pgp/spawnmessage.h"
#include "platform/programtrust.h"
#include "settings/passphrase.h"

#include "tests/ui/settings/appfixture.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

TEST(SpawnFailureMessage, ByErrno) {
    struct {
        int error;
        const char* message;
    } table[] = {
        {ENOENT, "No Such File Or Directory"},
        {ENOMEM, "Out of Memory"},
        {EINVAL, "Invalid Arg"},
        {E2BIG, "Arg List Too Long"},
        {ENOEXEC, "Error In Execution"},
        {0, "PGP Terminated Abnormally"},
        {EACCES, "PGP Terminated Abnormally"},
        {EIO, "PGP Terminated Abnormally"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(spawnFailureMessage(row.error), row.message) << row.error;
}

// The box names the path and the reason, and says the way out: a folder
// that is the user's own but open to others is closed with chmod; anything
// another user owns is left, and another PGP program named instead.
TEST(UntrustedProgramMessage, SaysWhyAndWhatToDo) {
    struct {
        const char* path;
        const char* reason;
        const char* wayOut;
    } cases[] = {
        {"/home/ann/bin", "is writable by others", "chmod go-w /home/ann/bin"},
        {"/home/ann/bin/pgp", "is writable by its group", "chmod go-w /home/ann/bin/pgp"},
        {"/srv/tools", "is owned by another user (uid 4242)", "Options, Shell Parameters"},
        {"/tmp/pgp", "is not yours and stands in a directory others can write",
         "Options, Shell Parameters"},
    };
    for (const auto& c : cases) {
        ProgramTrust trust;
        trust.verdict = ProgramTrust::Controlled;
        trust.path = c.path;
        trust.reason = c.reason;
        const std::string message = untrustedProgramMessage(trust);
        EXPECT_EQ(message.rfind(std::string("PGP was not run: ") + c.path + " " + c.reason +
                                    ", so another user could choose what runs as PGP.",
                                0),
                  0u)
            << message;
        EXPECT_NE(message.find(c.wayOut), std::string::npos) << message;
    }
}

TEST(AppendRunOptions, BatchBeforeForceThenTheEndMark) {
    struct {
        int16_t batch, force;
        std::vector<std::string> appended;
    } cases[] = {
        {0, 1, {"+FORCE"}}, {1, 1, {"+BATCHMODE", "+FORCE"}},  {1, 0, {"+BATCHMODE"}},
        {0, 0, {}},         {-3, 9, {"+BATCHMODE", "+FORCE"}},
    };
    for (const auto& c : cases) {
        ShellData settings{};
        settings.MyBatch = c.batch;
        settings.MyForce = c.force;
        char empty[] = "";
        char kg[] = "-kg";
        char* args[5] = {empty, kg, empty, empty, empty};
        int count = appendRunOptions(args, 2, settings);
        ASSERT_EQ(count, 2 + static_cast<int>(c.appended.size()));
        for (std::size_t i = 0; i < c.appended.size(); ++i)
            EXPECT_STREQ(args[2 + i], c.appended[i].c_str());
        EXPECT_EQ(args[count], nullptr);
        EXPECT_STREQ(args[1], "-kg");
        EXPECT_STREQ(empty, "") << "the caller's strings are not written to";
    }
}

// Notes what the screen showed at the moment the program left it for PGP.
class NoticeWatcher : public THeadlessBackend {
public:
    bool noticeAtSuspend = false;
    void suspend() override {
        noticeAtSuspend = find("PGP Running").y == 7 && find("Please Wait...") == TPoint(32, 10);
        THeadlessBackend::suspend();
    }
};

class Runner : public AppFixture {
protected:
    std::string log = dir.file("standin.log");
    NoticeWatcher* watcher = nullptr;

    void SetUp() override {
        setenv("VELUM_STANDIN_LOG", log.c_str(), 1);
        unsetenv("VELUM_STANDIN_EXIT");
        unsetenv("PGPPASS");
        auto backend = std::make_unique<NoticeWatcher>();
        watcher = backend.get();
        start(std::string(std::string(STANDIN_PATH) + "\n\n\n\n"), std::move(backend));
        std::strcpy(MyShellData->workPath, dir.path().c_str());
    }
    void TearDown() override {
        AppFixture::TearDown();
        unsetenv("VELUM_STANDIN_LOG");
        unsetenv("VELUM_STANDIN_EXIT");
        unsetenv("PGPPASS");
    }
    std::string arguments() const {
        std::string record = dir.read("standin.log"), args;
        for (std::size_t at = record.find("arg["); at != std::string::npos;
             at = record.find("arg[", at + 1))
            args += record.substr(at, record.find('\n', at) - at + 1);
        return args;
    }
    // Expects the error box with `message` after the run and closes it. The
    // key that ends the prompt is taken by the runner, not by the box.
    void expectMessage(const std::string& message) {
        hb->key(kbEnter);
        hb->check([this, message] { EXPECT_TRUE(messageShown(message)) << message; });
        hb->key(kbEnter);
    }
};

// Captures standard output for a scope. The capture ends however the scope
// is left, also by an exception from the code under test, so that the
// failure is reported on the real standard output.
class CapturedStdout {
public:
    CapturedStdout() { testing::internal::CaptureStdout(); }
    ~CapturedStdout() {
        if (!ended_)
            testing::internal::GetCapturedStdout();
    }
    std::string end() {
        ended_ = true;
        return testing::internal::GetCapturedStdout();
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

private:
    bool ended_ = false;
};

TEST_F(Runner, GenKeyRunsPgpWithKgAndForceOnAClearedScreen) {
    std::string out;
    {
        CapturedStdout capture;
        errno = ENOENT; // left over from something earlier: cleared before the start
        app->GenKey();  // no message box: the script is empty and would starve
        out = capture.end();
    }
    EXPECT_EQ(arguments(), "arg[1]=<-kg>\narg[2]=<+FORCE>\n");
    EXPECT_NE(dir.read("standin.log").find("cwd=<" + dir.path() + ">"), std::string::npos);
    EXPECT_TRUE(watcher->noticeAtSuspend);
    EXPECT_EQ(hb->terminalLog,
              (std::vector<std::string>{"suspend", "clear", "waitForKey", "resume"}));
    // The prompt, and after the key only the end of its line.
    const std::string prompt = "\n\nPress any key to continue.\n";
    ASSERT_GE(out.size(), prompt.size());
    EXPECT_EQ(out.substr(out.size() - prompt.size()), prompt);
    EXPECT_FALSE(onScreen("PGP Running")) << "the notice is gone";
    EXPECT_FALSE(onScreen("Please Wait..."));
}

TEST_F(Runner, SwitchesAreAppendedAsTheSettingsSay) {
    struct {
        int16_t batch, force;
        const char* args;
    } cases[] = {
        {1, 1, "arg[1]=<-kg>\narg[2]=<+BATCHMODE>\narg[3]=<+FORCE>\n"},
        {1, 0, "arg[1]=<-kg>\narg[2]=<+BATCHMODE>\n"},
        {0, 0, "arg[1]=<-kg>\n"},
    };
    for (const auto& c : cases) {
        unlink(log.c_str());
        MyShellData->MyBatch = c.batch;
        MyShellData->MyForce = c.force;
        app->GenKey();
        EXPECT_EQ(arguments(), c.args);
    }
}

TEST_F(Runner, BatchModeMarkedInTheDialogReachesTheNextRun) {
    hb->key(kbAltB);
    hb->key(kbEnter);
    app->ShellConfig();
    app->GenKey();
    EXPECT_EQ(arguments(), "arg[1]=<-kg>\narg[2]=<+BATCHMODE>\narg[3]=<+FORCE>\n");
}

TEST_F(Runner, ThePassPhraseReachesPgpThroughTheEnvironmentOnly) {
    hb->type("my secret");
    hb->key(kbEnter);
    app->ChangePass();
    app->GenKey();
    std::string record = dir.read("standin.log");
    EXPECT_NE(record.find("PGPPASS=set length=9\n"), std::string::npos);
    EXPECT_EQ(record.find("my secret"), std::string::npos) << "not on the command line";
}

TEST_F(Runner, EmptyEntryEndsTheArgumentsAndABlankSplitsThem) {
    char kvv[] = "-kvv ", none[] = "", ring[] = "pubring.pgp";
    char user[] = "-u John Smith";
    char empty[] = "";
    char* first[] = {empty, kvv, none, ring, empty, empty, empty};
    app->MySpawn(first, 4);
    EXPECT_EQ(arguments(), "arg[1]=<-kvv>\n");
    unlink(log.c_str());
    char* second[] = {empty, user, empty, empty, empty};
    app->MySpawn(second, 2);
    EXPECT_EQ(arguments(), "arg[1]=<-u>\narg[2]=<John>\narg[3]=<Smith>\narg[4]=<+FORCE>\n");
}

TEST_F(Runner, EveryFailureShowsItsMessageAfterTheKey) {
    mkdir(dir.file("adir").c_str(), 0755);
    dir.write("noexec", "echo hello\n", 0755);
    dir.write("notpermitted", "#!/bin/sh\nexit 0\n", 0644);
    dir.write("fails", "#!/bin/sh\nexit 3\n", 0755);
    dir.write("killed", "#!/bin/sh\nkill -TERM $$\n", 0755);
    struct {
        std::string pgpPath;
        const char* message;
    } cases[] = {
        {dir.file("missing"), "No Such File Or Directory"},
        {"", "No Such File Or Directory"},
        {dir.file("adir"), "PGP Terminated Abnormally"},
        {dir.file("notpermitted"), "PGP Terminated Abnormally"},
        {dir.file("noexec"), "Error In Execution"},
        {dir.file("fails"), "PGP Terminated Abnormally"},
        {dir.file("killed"), "PGP Terminated Abnormally"},
    };
    for (const auto& c : cases) {
        std::strcpy(MyShellData->pgpPath, c.pgpPath.c_str());
        hb->terminalLog.clear();
        expectMessage(c.message);
        app->GenKey();
        EXPECT_TRUE(hb->idle()) << c.pgpPath;
        EXPECT_EQ(hb->terminalLog,
                  (std::vector<std::string>{"suspend", "clear", "waitForKey", "resume"}))
            << "the prompt and the key wait come first";
        app->flushScreen();
        EXPECT_FALSE(messageShown(c.message)) << "the box is closed";
    }
    // A successful run after the failures shows nothing (an empty script).
    std::strcpy(MyShellData->pgpPath, STANDIN_PATH);
    app->GenKey();
    EXPECT_EQ(arguments(), "arg[1]=<-kg>\narg[2]=<+FORCE>\n");
}

TEST_F(Runner, NonzeroExitOfPgpIsReported) {
    setenv("VELUM_STANDIN_EXIT", "1", 1);
    expectMessage("PGP Terminated Abnormally");
    app->GenKey();
    EXPECT_TRUE(hb->idle());
    EXPECT_EQ(arguments(), "arg[1]=<-kg>\narg[2]=<+FORCE>\n") << "it did run";
}

TEST_F(Runner, CommandLineOver126CharactersIsNotPassed) {
    std::string longest(121, 'f'); // " -e" and " " + 121 make 125; " +FORCE" makes 132
    char option[] = "-e";
    char empty[] = "";
    char* args[] = {empty, option, longest.data(), empty, empty, empty};
    expectMessage("Out of Memory");
    app->MySpawn(args, 3);
    EXPECT_NE(access(log.c_str(), F_OK), 0) << "PGP was not started";
}

TEST_F(Runner, TheKeyAfterTheRunIsLeftForTheApplication) {
    hb->key('x');
    app->GenKey();
    EXPECT_FALSE(hb->idle()) << "the run took no input";
    hb->key(kbAltX);
    app->run(); // the left key and Alt-X are handled by the event loop
    EXPECT_TRUE(hb->idle());
}

} // namespace
