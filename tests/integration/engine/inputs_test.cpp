// Inputs that are not regular files: a named pipe yields its data once, and
// every byte of it must reach gpg, whatever the command.
#include "harness.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Writes `data` into the pipe at `path` from another process, as a program
// piping into pgp would. Every later opening of the pipe then reads an empty
// stream at once, so that a reader that opens the pipe again sees the data
// lost instead of waiting for ever.
class PipeWriter {
public:
    PipeWriter(const std::string& path, const std::string& data) {
        pid_ = fork();
        if (pid_ != 0)
            return;
        signal(SIGPIPE, SIG_IGN);
        int fd = open(path.c_str(), O_WRONLY);
        for (size_t done = 0; fd >= 0 && done < data.size();) {
            ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        for (;;) {
            int again = open(path.c_str(), O_WRONLY);
            if (again >= 0)
                close(again);
        }
    }
    ~PipeWriter() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    pid_t pid_ = -1;
};

// Lines of varied length and content, as a long letter has.
std::string longText(size_t size) {
    std::string text;
    for (unsigned line = 0; text.size() < size; ++line) {
        text += "Line " + std::to_string(line) + ":";
        for (unsigned word = 0; word < line % 13 + 1; ++word)
            text += " word" + std::to_string((line * 31 + word * 7) % 1000);
        text += "\n";
    }
    return text;
}

} // namespace

class PipeInputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    }
    // pgp with `args`, while another process writes `data` into the pipe.
    Result throughPipe(const std::string& data, const std::vector<std::string>& args,
                       const Options& options) {
        PipeWriter writer(path("pipe"), data);
        return pgp(args, options);
    }
    bool pipeStillThere() {
        struct stat st;
        return lstat(path("pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
};

// Each command reads the pipe as the input of its first step; the result is
// then read back from a regular file.
TEST_F(PipeInputTest, EveryByteOfAPipeReachesGpg) {
    const std::string binary = randomBytes(300000, 7);
    const std::string text = longText(300000);
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> args;
        Options options;
        std::string made;
    };
    Options symmetric = withPass(kAlicePass, "pipe pass\npipe pass\n");
    std::vector<Case> cases = {
        {"encrypt", binary, {"-e", "pipe", "alice", "-o", "e.pgp"}, {}, "e.pgp"},
        {"encrypt, armoured", binary, {"-ea", "pipe", "alice", "-o", "ea.asc"}, {}, "ea.asc"},
        {"sign and encrypt",
         binary,
         {"-es", "pipe", "alice", "-u", "alice", "-o", "es.pgp"},
         withPass(kAlicePass),
         "es.pgp"},
        {"conventional", binary, {"-c", "pipe", "-o", "c.pgp"}, symmetric, "c.pgp"},
        {"sign",
         binary,
         {"-s", "pipe", "-u", "alice", "-o", "s.pgp"},
         withPass(kAlicePass),
         "s.pgp"},
        {"clear signature",
         text,
         {"-sta", "+clearsig=on", "pipe", "-u", "alice", "-o", "cs.asc"},
         withPass(kAlicePass),
         "cs.asc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result made = throughPipe(c.data, c.args, c.options);
        ASSERT_EQ(made.code, 0) << made.all();
        ASSERT_TRUE(fileExists(path(c.made)));
        Result back =
            pgp({c.made, "-o", c.made + ".out", "+force"}, withPass(kAlicePass, "pipe pass\n"));
        EXPECT_EQ(back.code, 0) << back.all();
        EXPECT_EQ(readAll(path(c.made + ".out")), c.data);
        if (c.args[0].find('s') != std::string::npos) {
            EXPECT_TRUE(has(back.out, "Good signature from user \"Alice Test")) << back.out;
        }
        EXPECT_TRUE(pipeStillThere());
    }
}

// Messages, armoured or not, and a detached signature's data, read from the
// pipe.
TEST_F(PipeInputTest, MessagesAndSignedDataAreReadFromAPipe) {
    const std::string data = randomBytes(300000, 8);
    writeAll(path("data.bin"), data);
    ASSERT_EQ(pgp({"-e", "data.bin", "alice"}).code, 0);
    ASSERT_EQ(pgp({"-ea", "data.bin", "alice"}).code, 0);
    for (const char* message : {"data.bin.pgp", "data.bin.asc"}) {
        SCOPED_TRACE(message);
        Result r = throughPipe(readAll(path(message)), {"pipe", "-o", "back.bin", "+force"},
                               withPass(kAlicePass));
        ASSERT_EQ(r.code, 0) << r.all();
        EXPECT_EQ(readAll(path("back.bin")), data);
    }

    ASSERT_EQ(pgp({"-sb", "data.bin", "-u", "alice"}, withPass(kAlicePass)).code, 0);
    Result good = throughPipe(data, {"data.bin.sig", "pipe"}, {});
    EXPECT_EQ(good.code, 0) << good.all();
    EXPECT_TRUE(has(good.out, "Text is assumed to be in file 'pipe'.")) << good.out;
    EXPECT_TRUE(has(good.out, "Good signature from user \"Alice Test")) << good.out;
    std::string changed = data;
    changed[200000] ^= 1;
    Result bad = throughPipe(changed, {"data.bin.sig", "pipe"}, {});
    EXPECT_TRUE(has(bad.out, "WARNING: Bad signature")) << bad.all();
}

// Output is named after the pipe, the message records the pipe's name, and
// the pipe itself is never wiped or removed.
TEST_F(PipeInputTest, OutputIsNamedAfterThePipeWhichIsNeverWiped) {
    const std::string data = "named after the pipe\n";
    Result e = throughPipe(data, {"-ew", "pipe", "alice"}, {});
    ASSERT_EQ(e.code, 0) << e.all();
    EXPECT_TRUE(has(e.out, "Ciphertext file: pipe.pgp")) << e.out;
    EXPECT_TRUE(has(e.out, "Could not wipe 'pipe'.")) << e.out;
    EXPECT_TRUE(pipeStillThere());

    // The message recorded the pipe's name: -p brings it back by it.
    ASSERT_EQ(unlink(path("pipe").c_str()), 0);
    Result d = pgp({"-p", "pipe.pgp"}, withPass(kAlicePass));
    EXPECT_EQ(d.code, 0) << d.all();
    EXPECT_EQ(readAll(path("pipe")), data) << d.all();
}

// -w alone refuses a pipe at once: nothing waits for a reader, nothing is
// removed. A pipe with a reader, and a link to a device, open for writing:
// they are refused as no regular files, written into and removed never.
TEST_F(PipeInputTest, WipingAPipeIsRefused) {
    Result w = pgp({"-w", "pipe"});
    EXPECT_NE(w.code, 0) << w.all();
    EXPECT_TRUE(has(w.out, "Could not wipe 'pipe'.")) << w.out;
    EXPECT_TRUE(pipeStillThere());

    int reader = open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    for (const char* name : {"pipe", "null"}) {
        SCOPED_TRACE(name);
        Result read = pgp({"-w", name});
        EXPECT_NE(read.code, 0) << read.all();
        EXPECT_TRUE(has(read.out, std::string("Could not wipe '") + name + "'.")) << read.out;
    }
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe was written into";
    close(reader);
    EXPECT_TRUE(pipeStillThere());
    struct stat st;
    EXPECT_EQ(lstat(path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
