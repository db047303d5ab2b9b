// Inputs that never end or are too big to copy, and runs that are killed:
// a pipe streams to gpg with nothing of it kept in TMPDIR, a device ends with
// its reason, and a killed run leaves no plaintext and no gpg behind.
#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace enginetest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Polls `done` every 20 ms for up to a minute (an end to a hang only).
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        usleep(20000);
    }
    return done();
}

// Whether process `pid` has ended (gone, or a zombie nobody reaped yet).
bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return text.empty() || close == std::string::npos || close + 2 >= text.size() ||
           text[close + 2] == 'Z' || text[close + 2] == 'X';
}

// Whether process `pid` waits in read(2) on descriptor `fd`.
bool readingDescriptor(pid_t pid, int fd) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string arg;
    if (!(in >> number >> arg))
        return false;
    return number == SYS_read && std::strtol(arg.c_str(), nullptr, 16) == fd;
}

// Every regular file under `dir` whose content holds `secret`.
std::vector<std::string> filesHolding(const std::string& dir, const std::string& secret) {
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return found;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string p = dir + "/" + name;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            auto inner = filesHolding(p, secret);
            found.insert(found.end(), inner.begin(), inner.end());
        } else if (S_ISREG(st.st_mode) && has(readAll(p), secret)) {
            found.push_back(p);
        }
    }
    closedir(d);
    return found;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A small file system of its own at `dir`, where the tests run as root.
class SmallDisk {
public:
    SmallDisk(const std::string& dir, const std::string& size) : dir_(dir) {
        mkdir(dir.c_str(), 0700);
        mounted_ = geteuid() == 0 &&
                   mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

// Writes `data` into the pipe at `path` from another thread, as a program
// piping into pgp would, then closes it.
class PipeFeeder {
public:
    PipeFeeder(const std::string& path, std::string data)
        : thread_([path, data = std::move(data)] {
              int fd = open(path.c_str(), O_WRONLY);
              for (size_t done = 0; fd >= 0 && done < data.size();) {
                  ssize_t n = write(fd, data.data() + done, data.size() - done);
                  if (n <= 0)
                      break;
                  done += static_cast<size_t>(n);
              }
              if (fd >= 0)
                  close(fd);
          }) {}
    ~PipeFeeder() { thread_.join(); }

private:
    std::thread thread_;
};

} // namespace

class StreamTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        signal(SIGPIPE, SIG_IGN);
        tmp = root + "/tmp";
        mkdir(tmp.c_str(), 0700);
    }

    // pgp started in `work` and left running: standard input reads
    // `input` (a descriptor of the test's), the output goes to files.
    pid_t start(const std::vector<std::string>& args, int input,
                const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> vars = {
            {"PGPPATH", home}, {"HOME", userHome}, {"TMPDIR", tmp}};
        for (const auto& [k, v] : extra)
            vars[k] = v;
        std::vector<std::string> env = environmentWith(vars);
        std::vector<std::string> strings = {PGP_BINARY};
        strings.insert(strings.end(), args.begin(), args.end());
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            if (chdir(work.c_str()) != 0)
                _exit(126);
            int out = open((root + "/started.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(input, 0);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv, envp;
            for (auto& s : strings)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            for (auto& s : env)
                envp.push_back(s.data());
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(126);
        }
        return pid;
    }

    std::string tmp; // the runs' TMPDIR
};

// Big inputs that yield their data once go to gpg as they come: with TMPDIR
// far smaller than the input, standard input (filter mode) and a named pipe
// are encrypted, signed and decrypted whole.
TEST_F(StreamTest, BigInputsStreamToGpgWithNoCopyInTmpdir) {
    SmallDisk disk(tmp, "3m");
    if (!disk.mounted())
        GTEST_SKIP() << "needs root, to mount a small TMPDIR";
    const std::string data = randomBytes(12 << 20, 31);
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    Options small = withPass(kAlicePass);
    small.env["TMPDIR"] = tmp;

    Options filter = small;
    filter.input = data;
    Result f = pgp({"-fe", "alice"}, filter);
    ASSERT_EQ(f.code, 0) << f.err;
    writeAll(path("f.pgp"), f.out);
    Result fBack = pgp({"f.pgp", "-o", "f.out"}, small);
    EXPECT_EQ(fBack.code, 0) << fBack.all();
    EXPECT_TRUE(readAll(path("f.out")) == data);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string made;
    };
    const std::vector<Case> cases = {
        {"encrypt", {"-e", "pipe", "alice", "-o", "e.pgp"}, "e.pgp"},
        {"sign", {"-sa", "pipe", "-u", "alice", "-o", "s.asc"}, "s.asc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result made;
        {
            PipeFeeder feeder(path("pipe"), data);
            made = pgp(c.args, small);
        }
        ASSERT_EQ(made.code, 0) << made.all();
        Result back = pgp({c.made, "-o", c.made + ".out"}, small);
        EXPECT_EQ(back.code, 0) << back.all();
        EXPECT_TRUE(readAll(path(c.made + ".out")) == data);
        // The message records the pipe's name.
        EXPECT_TRUE(has(back.out, "Plaintext filename: " + c.made + ".out")) << back.out;
    }

    // A big message from the pipe is decrypted as it comes.
    Result d;
    {
        PipeFeeder feeder(path("pipe"), readAll(path("e.pgp")));
        d = pgp({"pipe", "-o", "d.out"}, small);
    }
    EXPECT_EQ(d.code, 0) << d.all();
    EXPECT_TRUE(readAll(path("d.out")) == data);

    // Armoured, with a wrong pass phrase: the engine saw only the armour's
    // start, and gpg's reason stands.
    writeAll(path("data.bin"), data);
    ASSERT_EQ(pgp({"-ea", "data.bin", "alice"}, small).code, 0);
    Options wrong = withPass("wrong");
    wrong.env["TMPDIR"] = tmp;
    Result bad;
    {
        PipeFeeder feeder(path("pipe"), readAll(path("data.bin.asc")));
        bad = pgp({"pipe", "-o", "bad.out", "+batchmode"}, wrong);
    }
    EXPECT_EQ(bad.code, 31) << bad.all();
    EXPECT_FALSE(has(bad.out, "damaged")) << bad.out;
    EXPECT_FALSE(fileExists(path("bad.out")));
    EXPECT_TRUE(entriesOf(tmp).empty());
}

// A device need never end: it is read up to a limit, then the run ends with
// that reason, whatever the command.
TEST_F(StreamTest, EndlessDevicesEndWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string device;
        int code;
    };
    const std::vector<Case> cases = {
        {"read", {"/dev/zero"}, "/dev/zero", 3},
        {"encrypt", {"-e", "/dev/urandom", "bob"}, "/dev/urandom", 3},
        {"armour", {"-a", "/dev/zero"}, "/dev/zero", 3},
        {"key add", {"-ka", "/dev/zero"}, "/dev/zero", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        o.input = "y\n";
        o.env["TMPDIR"] = tmp;
        Result r = pgp(c.args, o);
        EXPECT_EQ(r.code, c.code) << r.all();
        EXPECT_TRUE(has(r.out, "Error: '" + c.device + "' goes on past 64 MB")) << r.out;
        EXPECT_TRUE(entriesOf(tmp).empty());
    }

    // A TMPDIR too small for even that is said so.
    SmallDisk disk(tmp, "256k");
    if (!disk.mounted())
        return;
    Options o;
    o.env["TMPDIR"] = tmp;
    Result full = pgp({"/dev/zero"}, o);
    EXPECT_EQ(full.code, 3) << full.all();
    EXPECT_TRUE(has(full.out, "Error: '/dev/zero' cannot be kept in the temporary directory "
                              "(TMPDIR). The disk is full."))
        << full.out;
    EXPECT_TRUE(entriesOf(tmp).empty());
}

// kill -9 in the middle of `cat secret | pgp -fe alice`: nothing of the
// plaintext is left in TMPDIR, and the next run sweeps what the killed one
// left.
TEST_F(StreamTest, AKilledFilterRunLeavesNoPlaintext) {
    const std::string secret = "the secret plaintext, never to be left behind\n";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = start({"-fe", "alice"}, fds[0]);
    close(fds[0]);
    ASSERT_EQ(write(fds[1], secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    // Taken from the pipe, kept wherever the engine keeps it, and the
    // engine waits for more.
    ASSERT_TRUE(waitFor([&] {
        int left = -1;
        return ioctl(fds[1], FIONREAD, &left) == 0 && left == 0 && readingDescriptor(pid, 0);
    }));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[1]);
    EXPECT_EQ(filesHolding(tmp, secret), std::vector<std::string>{});

    Options next = withPass(kAlicePass);
    next.input = "another text\n";
    next.env["TMPDIR"] = tmp;
    ASSERT_EQ(pgp({"-fe", "alice"}, next).code, 0);
    EXPECT_EQ(entriesOf(tmp), std::vector<std::string>{});
}

// What a killed run left in a work folder is wiped when a later run sweeps
// it, not only unlinked: the data is gone from the disk too.
TEST_F(StreamTest, StaleWorkFoldersAreWipedWhenSwept) {
    const std::string secret = "plaintext a killed run left behind\n";
    const std::string stale = tmp + "/pgp-work-Ab12Cd";
    ASSERT_EQ(mkdir(stale.c_str(), 0700), 0);
    writeAll(stale + "/stdin", secret);
    ASSERT_EQ(mkdir((tmp + "/pgp-work-Ef34Gh").c_str(), 0700), 0); // empty
    int watch = open((stale + "/stdin").c_str(), O_RDONLY);
    ASSERT_GE(watch, 0);

    writeAll(path("f.txt"), "f\n");
    Options o;
    o.env["TMPDIR"] = tmp;
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}, o).code, 0);
    EXPECT_EQ(entriesOf(tmp), std::vector<std::string>{});
    std::string after(secret.size(), '\0');
    ASSERT_EQ(pread(watch, after.data(), after.size(), 0), static_cast<ssize_t>(after.size()));
    close(watch);
    EXPECT_NE(after, secret);
}

// gpg never outlives the engine: a gpg that waits for ever (here one that
// only sleeps) ends with the engine, whether it is killed or interrupted.
TEST_F(StreamTest, GpgEndsWithTheEngine) {
    const std::string bin = root + "/fakebin", pidFile = root + "/gpg.pid";
    mkdir(bin.c_str(), 0700);
    writeAll(bin + "/gpg", "#!/bin/sh\necho $$ > \"$FAKE_GPG_PID\"\nexec sleep 600\n");
    chmod((bin + "/gpg").c_str(), 0700);
    writeAll(path("f.txt"), "f\n");
    for (int sig : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        unlink(pidFile.c_str());
        int devnull = open("/dev/null", O_RDONLY);
        pid_t pid = start({"-e", "f.txt", "alice"}, devnull,
                          {{"PATH", bin + ":" + getenv("PATH")}, {"FAKE_GPG_PID", pidFile}});
        close(devnull);
        ASSERT_TRUE(waitFor([&] { return !readAll(pidFile).empty(); }));
        pid_t gpg = static_cast<pid_t>(std::stol(readAll(pidFile)));
        kill(pid, sig);
        waitpid(pid, nullptr, 0);
        EXPECT_TRUE(waitFor([&] { return processEnded(gpg); }));
        kill(gpg, SIGKILL);
    }
}
