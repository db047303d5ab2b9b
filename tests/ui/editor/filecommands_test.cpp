// Print, Convert and Wipe File, each to its end: the work done, every
// failure reported, nothing touched on Cancel or No.
#include "editor/printer.h"
#include "editor/wipe.h"
#include "editorfixture.h"
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// PATH for one test.
class PathFor {
public:
    explicit PathFor(const std::string& path) {
        const char* old = getenv("PATH");
        saved = old ? old : "";
        setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() { setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

// What a file held on the disk at the moment Wipe cut it short, read
// through a second name the test keeps of it: the zeros must be there by
// then, or the wipe left the secret on the disk.
struct TruncateWatch {
    std::string secondName;
    std::string seen;
    bool armed = false;
    bool called = false;
};
TruncateWatch truncateWatch;
} // namespace

// Stands in for the C library's ftruncate in this program, looks when
// armed, then does the real thing.
extern "C" int ftruncate(int fd, off_t length) {
    if (truncateWatch.armed) {
        truncateWatch.seen = TempDir::readFile(truncateWatch.secondName);
        truncateWatch.called = true;
    }
    using Real = int (*)(int, off_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ftruncate"));
    return real(fd, length);
}

namespace {
class FileCommandsTest : public EditorAppTest {
protected:
    void SetUp() override { historyClear(); }
    // A program in bin/ of the test directory.
    std::string program(const std::string& name, const std::string& script) {
        mkdir(dir.file("bin").c_str(), 0755);
        return dir.write("bin/" + name, "#!/bin/sh\n" + script, 0755);
    }
    void quit() {
        hb->key(kbAltX);
        run();
    }
};
} // namespace

TEST_F(FileCommandsTest, PrintSendsTheFrontWindowsTextToLp) {
    program("lp", "/bin/cat > \"$PRINTED\"\necho 'request id is x-1'\n");
    program("lpr", "echo lpr must not run >&2; exit 3\n");
    setenv("PRINTED", dir.file("printed").c_str(), 1);
    PathFor path(dir.file("bin"));
    dir.write("p.txt", "line 1\r\nline 2\r\n");
    start();
    hb->key(kbF3);
    hb->type("p.txt");
    hb->key(kbEnter);
    hb->key(kbF5);
    hb->check([&] {
        EXPECT_EQ(dir.read("printed"), "line 1\r\nline 2\r\n");
        EXPECT_FALSE(says("Error")) << words();
    });
    quit();
    unsetenv("PRINTED");
}

TEST_F(FileCommandsTest, PrintFallsBackToLprAndReportsItsFailure) {
    program("lpr", "/bin/cat > /dev/null\necho 'lpr: The printer is not ready' >&2\nexit 2\n");
    PathFor path(dir.file("bin"));
    start();
    hb->key(kbF4);
    hb->type("x");
    hb->key(kbF5);
    hb->check([&] {
        EXPECT_TRUE(
            says("Printing failed: lpr ended with status 2: lpr: The printer is not ready."))
            << words();
    });
    hb->key(kbEnter);
    hb->key(kbAltX);
    hb->type("n");
    run();
}

TEST_F(FileCommandsTest, PrintWithoutSpoolerOrWindowSaysSo) {
    mkdir(dir.file("empty").c_str(), 0755);
    PathFor path(dir.file("empty"));
    EXPECT_EQ(findSpooler(), "");
    start();
    hb->key(kbF5); // only the hidden clipboard: nothing to print
    hb->check([&] { EXPECT_TRUE(says("There is no editor window to print.")); });
    hb->key(kbEnter);
    hb->key(kbF4);
    hb->key(kbF5);
    hb->check([&] {
        EXPECT_TRUE(says("Cannot print: no print spooler (lp or lpr) was found.")) << words();
    });
    hb->key(kbEnter);
    quit();
}

TEST_F(FileCommandsTest, ConvertRunsPgpWithArmourOnTheChosenFile) {
    std::string log = dir.file("standin.log");
    setenv("VELUM_STANDIN_LOG", log.c_str(), 1);
    ASSERT_EQ(symlink(STANDIN_PATH, dir.file("pgp").c_str()), 0);
    dir.write("b.txt", "b");
    dir.write("my file.txt", "m");
    start();
    hb->post(TEvent::command(cmConvert));
    hb->check([&] { EXPECT_TRUE(onScreen("Convert File")); });
    hb->key(kbEsc); // Cancel: PGP does not run
    hb->check([&] { EXPECT_FALSE(exists(log)); });
    hb->post(TEvent::command(cmConvert));
    hb->type("b.txt");
    hb->key(kbEnter);
    hb->key(kbEnter); // the key after the run
    hb->post(TEvent::command(cmConvert));
    hb->type("my file.txt");
    hb->key(kbEnter);
    hb->key(kbEnter);
    quit();
    unsetenv("VELUM_STANDIN_LOG");
    std::string record = dir.read("standin.log");
    EXPECT_NE(record.find("arg[1]=<-a>\narg[2]=<b.txt>\n"), std::string::npos) << record;
    EXPECT_NE(record.find("arg[1]=<-a>\narg[2]=<my file.txt>\n"), std::string::npos) << record;
}

// Wipe's question has one decision: the file goes only on a Yes chosen on
// purpose (Alt-Y, "y", or Tab to Yes and Enter); No is the default button,
// so Enter keeps it, as do Esc, Alt-N and "n". A wiped file is zeroed on
// the disk before it is cut short, and another name of the same bytes is
// wiped in place with it.
TEST_F(FileCommandsTest, WipeAsksAndWipesOnlyOnYes) {
    struct Answer {
        const char* name;
        std::vector<ushort> keys;
        const char* typed;
        bool wipes;
    };
    const Answer answers[] = {
        {"Enter, the default No", {kbEnter}, "", false},
        {"Esc", {kbEsc}, "", false},
        {"Alt-N", {kbAltN}, "", false},
        {"n", {}, "n", false},
        {"y", {}, "y", true},
        {"Alt-Y", {kbAltY}, "", true},
        {"Tab to Yes, Enter", {kbTab, kbEnter}, "", true},
    };
    // The steps run as the application takes its events, each row's file
    // made afresh when its turn comes.
    const std::string victim = dir.file("secret.txt"), otherName = dir.file("other-name");
    start();
    for (const Answer& answer : answers) {
        hb->check([&] {
            dir.write("secret.txt", "top secret");
            unlink(otherName.c_str());
            ASSERT_EQ(link(victim.c_str(), otherName.c_str()), 0);
        });
        hb->post(TEvent::command(cmWipe));
        hb->type("secret.txt");
        hb->key(kbEnter);
        hb->check([&] {
            EXPECT_TRUE(
                says("Wipe " + victim + "? Its contents will be overwritten and the file deleted."))
                << answer.name << ": " << words();
            EXPECT_TRUE(says("Confirm")) << answer.name;
            truncateWatch = {otherName, "", answer.wipes, false};
        });
        for (ushort key : answer.keys)
            hb->key(key);
        hb->type(answer.typed);
        hb->check([&] {
            truncateWatch.armed = false;
            EXPECT_FALSE(says("Wipe " + victim)) << answer.name << ": the question is closed";
            if (!answer.wipes) {
                EXPECT_EQ(dir.read("secret.txt"), "top secret") << answer.name;
                EXPECT_FALSE(truncateWatch.called) << answer.name;
                return;
            }
            EXPECT_FALSE(exists(victim)) << answer.name;
            ASSERT_TRUE(truncateWatch.called)
                << answer.name << ": the file is cut short after the overwrite";
            EXPECT_EQ(truncateWatch.seen, std::string(10, '\0'))
                << answer.name << ": every byte was zero on the disk";
            EXPECT_EQ(dir.read("other-name"), "") << answer.name;
        });
    }
    quit();
}

TEST_F(FileCommandsTest, WipeReportsWhatItCannotDo) {
    start();
    hb->post(TEvent::command(cmWipe));
    hb->type("missing.txt");
    hb->key(kbEnter);
    hb->type("y");
    hb->check([&] {
        EXPECT_TRUE(says("Cannot find " + dir.file("missing.txt") + ": No such file or directory."))
            << words();
    });
    hb->key(kbEnter);
    quit();
}

TEST(Wipe, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    std::string target = dir.write("target", "keep");
    ASSERT_EQ(symlink(target.c_str(), dir.file("link").c_str()), 0);
    mkdir(dir.file("d").c_str(), 0755);
    for (const std::string& name : {dir.file("link"), dir.file("d"), std::string("/dev/null")}) {
        std::string error = wipeFile(name);
        EXPECT_NE(error.find("Only a regular file can be wiped"), std::string::npos) << name;
    }
    EXPECT_EQ(dir.read("target"), "keep");
    EXPECT_TRUE(exists(dir.file("link")));
    std::string big = dir.write("big", std::string(300000, 'x'));
    EXPECT_EQ(wipeFile(big), "");
    EXPECT_FALSE(exists(big));
}
