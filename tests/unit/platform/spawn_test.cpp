#include "platform/spawn.h"

#include "tests/unit/platform/tempdir.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs spawnvpe with the entries given (null end mark added) and keeps errno.
struct Spawned {
    int result;
    int error;
};

Spawned spawn(const std::string& path, std::vector<const char*> args, char* const* envp = nullptr) {
    args.push_back(nullptr);
    errno = 0;
    int result = spawnvpe(P_WAIT, path.c_str(), const_cast<char* const*>(args.data()), envp);
    return {result, errno};
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name))
            saved_ = old, hadValue_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadValue_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string saved_;
    bool hadValue_ = false;
};

class Spawn : public ::testing::Test {
protected:
    TempDir dir;
    std::string log = dir.file("standin.log");
    ScopedEnv logEnv{"VELUM_STANDIN_LOG", log};

    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        return dir.write(name, body, mode);
    }
};

TEST_F(Spawn, ChildGetsTheSplitWordsTheEnvironmentAndTheDirectory) {
    ScopedEnv pass("PGPPASS", "secret phrase");
    InDirectory in(dir.path());
    Spawned s = spawn(STANDIN_PATH, {"", "-u John Smith", "\"a b\"", "+FORCE", "", "never"});
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(TempDir::readFile(log), "run\nargc=5\n"
                                      "arg[1]=<-u>\narg[2]=<John>\narg[3]=<Smith>\n"
                                      "arg[4]=<a b>\narg[5]=<+FORCE>\n"
                                      "PGPPASS=set length=13\n"
                                      "cwd=<" +
                                          dir.path() + ">\nend\n");
}

TEST_F(Spawn, AnEnvironmentOfItsOwnReplacesTheProcessEnvironment) {
    ScopedEnv pass("PGPPASS", "x");
    std::string logVar = "VELUM_STANDIN_LOG=" + log;
    std::vector<char*> env{const_cast<char*>(logVar.c_str()), nullptr};
    ASSERT_EQ(spawn(STANDIN_PATH, {""}, env.data()).result, 0);
    EXPECT_NE(TempDir::readFile(log).find("PGPPASS=unset\n"), std::string::npos);
}

struct StatusCase {
    const char* name;
    std::string body;
    int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class SpawnStatus : public Spawn, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SpawnStatus, ReportsTheCompletionStatus) {
    Spawned s = spawn(script("child", GetParam().body), {""});
    EXPECT_EQ(s.result, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SpawnStatus,
    ::testing::Values(StatusCase{"ExitZero", "#!/bin/sh\nexit 0\n", 0},
                      StatusCase{"ExitThree", "#!/bin/sh\nexit 3\n", 3},
                      StatusCase{"Exit255", "#!/bin/sh\nexit 255\n", 255},
                      StatusCase{"KilledBySignal", "#!/bin/sh\nkill -TERM $$\nsleep 5\n",
                                 signalStatus(SIGTERM)},
                      // The child must start with the default SIGINT action
                      // even though the caller ignores it meanwhile.
                      StatusCase{"InterruptedChildDies", "#!/bin/sh\nkill -INT $$\nsleep 5\n",
                                 signalStatus(SIGINT)}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(Spawn, StartFailuresComeBackAsErrno) {
    script("noexec", "echo never\n", 0755);
    script("notpermitted", "#!/bin/sh\nexit 0\n", 0644);
    mkdir(dir.file("adir").c_str(), 0755);
    struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("missing"), ENOENT},
        {"", ENOENT},
        {"no-such-program-anywhere", ENOENT},
        {dir.file("noexec"), ENOEXEC}, // never handed to a shell
        {dir.file("notpermitted"), EACCES},
        {dir.file("adir"), EACCES},
    };
    for (const auto& c : cases) {
        Spawned s = spawn(c.path, {"", "-kg"});
        EXPECT_EQ(s.result, -1) << c.path;
        EXPECT_EQ(s.error, c.error) << c.path;
    }
}

TEST_F(Spawn, TooLongLineFailsWithoutStarting) {
    std::string marker = dir.file("started");
    std::string child = script("child", "#!/bin/sh\ntouch '" + marker + "'\n");
    std::string fits(125, 'a'), tooLong(126, 'a');
    Spawned s = spawn(child, {"", tooLong.c_str()});
    EXPECT_EQ(s.result, -1);
    EXPECT_EQ(s.error, ENOMEM);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    EXPECT_EQ(spawn(child, {"", fits.c_str()}).result, 0);
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
}

TEST_F(Spawn, BadArgumentsAreInvalid) {
    const char* args[] = {"", nullptr};
    errno = 0;
    EXPECT_EQ(spawnvpe(1, STANDIN_PATH, const_cast<char* const*>(args), nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(spawnvpe(P_WAIT, nullptr, const_cast<char* const*>(args), nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(spawnvpe(P_WAIT, STANDIN_PATH, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Spawn, BareNameIsFoundInTheCurrentDirectoryBeforePath) {
    std::string other = dir.file("bin");
    mkdir(other.c_str(), 0755);
    dir.write("bin/tool", "#!/bin/sh\nexit 7\n", 0755);
    ScopedEnv path("PATH", other + ":/usr/bin:/bin");
    {
        InDirectory in(other + "/..");
        Spawned found = spawn("tool", {""});
        EXPECT_EQ(found.result, 7) << "found through PATH";
        EXPECT_EQ(found.error, 0) << "the failed probe of the current directory leaves no errno";
        script("tool", "#!/bin/sh\nexit 5\n");
        EXPECT_EQ(spawn("tool", {""}).result, 5) << "the current directory comes first";
    }
}

TEST_F(Spawn, DirectoryOfTheNameIsPassedOverInTheSearch) {
    mkdir(dir.file("tool").c_str(), 0755);
    std::string other = dir.file("bin");
    mkdir(other.c_str(), 0755);
    dir.write("bin/tool", "#!/bin/sh\nexit 4\n", 0755);
    ScopedEnv path("PATH", other);
    InDirectory in(dir.path());
    EXPECT_EQ(spawn("tool", {""}).result, 4);
}

TEST_F(Spawn, CallerIgnoresInterruptsOnlyWhileTheChildRuns) {
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    // The child interrupts its parent: the test process survives it.
    Spawned s =
        spawn(script("child", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nexit 0\n"), {""});
    EXPECT_EQ(s.result, 0);
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
