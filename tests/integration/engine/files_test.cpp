// The files the engine reads and writes: nothing lost, nothing left behind,
// nothing readable by others, and no pass phrase lingering in the process.
#include "harness.h"
#include "tests/unit/platform/lockedmemory.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += n + " ";
    return out;
}

unsigned modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

bool isLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The readable memory of a process, region by region; empty when the
// system does not let us read it.
std::string memoryOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    std::string all, line;
    if (mem < 0)
        return all;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3 || perms[0] != 'r')
            continue;
        if (line.find("[vvar]") != std::string::npos ||
            line.find("[vsyscall]") != std::string::npos)
            continue;
        // A sanitizer's shadow memory is terabytes of reservation, none of
        // it the program's own data.
        const unsigned long kLargestRegion = 1ul << 30;
        if (to - from > kLargestRegion)
            continue;
        std::string chunk(1 << 20, '\0');
        for (unsigned long at = from; at < to; at += chunk.size()) {
            size_t want = std::min<unsigned long>(chunk.size(), to - at);
            ssize_t n = pread(mem, chunk.data(), want, static_cast<off_t>(at));
            if (n > 0)
                all.append(chunk.data(), static_cast<size_t>(n));
        }
    }
    close(mem);
    return all;
}

std::string softCoreLimit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream words(line.substr(18));
            std::string soft;
            words >> soft;
            return soft;
        }
    return "?";
}

} // namespace

// An encrypted detached signature (-esb) is decrypted and checked against
// its data file; the data file is never written, whatever the options.
TEST_F(EngineTest, EncryptedDetachedSignatureIsCheckedNotWritten) {
    const std::string text = "The data that was signed.\n";
    for (std::string option : {"-esb", "-esba"}) {
        SCOPED_TRACE(option);
        writeAll(path("data.txt"), text);
        std::string sig = path(option == "-esb" ? "data.txt.sig" : "data.txt.asc");
        ASSERT_EQ(
            pgp({option, "data.txt", "alice", "-u", "alice", "+force"}, withPass(kAlicePass)).code,
            0);
        ASSERT_TRUE(fileExists(sig));
        std::string sigName = sig.substr(work.size() + 1);

        Result good = pgp({sigName, "+force"}, withPass(kAlicePass));
        EXPECT_EQ(good.code, 0) << good.all();
        EXPECT_TRUE(has(good.out, "Good signature from user \"Alice Test")) << good.out;
        EXPECT_TRUE(has(good.out, "Signature and text are separate.  No output file produced."));
        EXPECT_EQ(readAll(path("data.txt")), text);

        // "Recover Original Filename" must not bring the signature out as a
        // file named "signature", nor keeping (-d) or splitting it (-b)
        // write it over the data.
        for (std::string mode : {"-p", "-d", "-b"}) {
            Result other = pgp({mode, sigName, "+force"}, withPass(kAlicePass));
            EXPECT_EQ(other.code, 0) << mode << other.all();
            EXPECT_TRUE(has(other.out, "Good signature")) << mode << other.out;
            EXPECT_EQ(readAll(path("data.txt")), text) << mode;
        }

        writeAll(path("data.txt"), "Changed afterwards.\n");
        Result bad = pgp({sigName, "+force"}, withPass(kAlicePass));
        EXPECT_EQ(bad.code, 0) << bad.all();
        EXPECT_TRUE(has(bad.out, "WARNING: Bad signature, doesn't match file contents!"));
        EXPECT_EQ(readAll(path("data.txt")), "Changed afterwards.\n");
        EXPECT_EQ(pgp({sigName, "+force", "+batchmode"}, withPass(kAlicePass)).code, 1);
        EXPECT_EQ(readAll(path("data.txt")), "Changed afterwards.\n");
        EXPECT_EQ(joined(entries(work)), "data.txt " + sigName + " ");
        unlink(sig.c_str());
    }
}

// -w keeps the result when the input and the output are one file, however
// the two names are spelt.
TEST_F(EngineTest, WipeKnowsTheOutputIsTheInput) {
    const std::string text = "keep me, encrypted\n";
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
    };
    symlink("m.txt", path("link-to-m").c_str());
    const std::string conventional = "conventional pass";
    const std::string twice = conventional + "\n" + conventional + "\n";
    for (const Case& c : std::vector<Case>{
             {{"-ew", "+force", "./m.txt", "alice", "-o", "m.txt"}, ""},
             {{"-ew", "+force", "link-to-m", "alice", "-o", "m.txt"}, ""},
             {{"-ew", "+force", "m.txt", "alice", "-o", "link-to-m"}, ""},
             {{"-cw", "+force", "./m.txt", "-o", "m.txt"}, twice},
         }) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2] + " -o " + c.args.back());
        writeAll(path("m.txt"), text);
        Result r = pgp(c.args, c.stdinText);
        EXPECT_EQ(r.code, 0) << r.all();
        ASSERT_TRUE(fileExists(path("m.txt")));
        EXPECT_NE(readAll(path("m.txt")), text);
        EXPECT_TRUE(isLink(path("link-to-m")));
        bool symmetric = c.args[0] == "-cw";
        Result back = symmetric ? pgp({"m.txt", "-o", "back.txt", "+force"}, conventional + "\n")
                                : pgp({"m.txt", "-o", "back.txt", "+force"}, withPass(kAlicePass));
        EXPECT_EQ(back.code, 0) << back.all();
        EXPECT_EQ(readAll(path("back.txt")), text);
    }
    // A different output: the input is wiped as before.
    writeAll(path("other.txt"), text);
    Result wiped = pgp({"-ew", "other.txt", "alice"});
    EXPECT_EQ(wiped.code, 0) << wiped.all();
    EXPECT_FALSE(fileExists(path("other.txt")));
    EXPECT_TRUE(has(wiped.out, "File other.txt wiped and deleted."));
}

// -o through symbolic links: the link stays, its target gets the data.
TEST_F(EngineTest, OutputWritesThroughSymbolicLinks) {
    writeAll(path("f.txt"), "plain words\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    mkdir(path("sub").c_str(), 0700);
    writeAll(path("sub/real.txt"), "old contents\n");
    chmod(path("sub/real.txt").c_str(), 0640);
    symlink("sub/real.txt", path("to-real").c_str());
    symlink("sub/new.txt", path("to-new").c_str()); // names nothing yet
    symlink("/proc/self/fd/1", path("to-stdout").c_str());

    Result through = pgp({"f.txt.pgp", "-o", "to-real", "+force"}, withPass(kAlicePass));
    EXPECT_EQ(through.code, 0) << through.all();
    EXPECT_TRUE(isLink(path("to-real")));
    EXPECT_EQ(readAll(path("sub/real.txt")), "plain words\n");
    EXPECT_EQ(modeOf(path("sub/real.txt")), 0640u);

    Result dangling = pgp({"f.txt.pgp", "-o", "to-new", "+force"}, withPass(kAlicePass));
    EXPECT_EQ(dangling.code, 0) << dangling.all();
    EXPECT_TRUE(isLink(path("to-new")));
    EXPECT_EQ(readAll(path("sub/new.txt")), "plain words\n");

    // A link to a descriptor, as /dev/stdout is: written into.
    Result toStdout = pgp({"f.txt.pgp", "-o", "to-stdout", "+force"}, withPass(kAlicePass));
    EXPECT_EQ(toStdout.code, 0) << toStdout.all();
    EXPECT_TRUE(isLink(path("to-stdout")));
    EXPECT_TRUE(has(toStdout.out, "plain words\n"));

    Result dash = pgp({"f.txt.pgp", "-o", "-"}, withPass(kAlicePass));
    EXPECT_EQ(dash.code, 0);
    EXPECT_TRUE(has(dash.out, "plain words\n"));
    EXPECT_FALSE(fileExists(path("-")));
    EXPECT_EQ(joined(entries(path("sub"))), "new.txt real.txt ");
}

// A pipe that nothing reads ends the run with a message instead of holding it.
TEST_F(EngineTest, OutputToAPipeNobodyReads) {
    writeAll(path("f.txt"), "for a pipe\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    Options o = withPass(kAlicePass, "n\n");
    o.env["PGP_PIPE_WAIT"] = "0"; // no reader comes: waiting five seconds proves nothing here
    Result r = pgp({"f.txt.pgp", "-o", "pipe"}, o);
    EXPECT_EQ(r.code, 3) << r.all();
    EXPECT_TRUE(has(r.out, "No program is reading the pipe 'pipe'.  Wait for one (y/N)?"));
    EXPECT_TRUE(has(r.out, "No program read the pipe 'pipe'"));
    struct stat st;
    ASSERT_EQ(lstat(path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(joined(entries(work)), "f.txt f.txt.pgp pipe ");
}

// Interrupted or killed at the pass phrase prompt (the output file made,
// nothing in it yet): no temporary file is left.
TEST_F(EngineTest, InterruptedOrKilledRunsLeaveNoTemporaryFile) {
    writeAll(path("f.txt"), "secret plaintext\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    struct Case {
        const char* name;
        std::string typed; // the terminal turns these into signals
        int signal;
        int code;
    };
    for (const Case& c : {Case{"SIGQUIT", "\x1c", 0, 6}, Case{"SIGINT", "\x03", 0, 6},
                          Case{"SIGKILL", "", SIGKILL, 128 + SIGKILL}}) {
        SCOPED_TRACE(c.name);
        TerminalStep step{"Enter pass phrase:", c.typed, nullptr};
        if (c.signal) {
            step.action = [&](pid_t pid) { kill(pid, c.signal); };
            step.typeNothing = true;
        }
        Result r = pgpOnTerminalSteps({"f.txt.pgp", "-o", "out.txt"}, {step});
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_EQ(joined(entries(work)), "f.txt f.txt.pgp ");
    }
}

// Temporaries of ours that a killed run left behind (where they need a name)
// go on the next run; those of a live run stay.
TEST_F(EngineTest, StaleTemporariesOfKilledRunsAreRemoved) {
    writeAll(path("f.txt"), "secret plaintext\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    writeAll(path(".pgp-Stale1"), "plaintext of a killed run");
    writeAll(path(".pgp-Alive1"), "plaintext of a running one");
    writeAll(path(".pgp-notours"), "a user's file");
    int held = open(path(".pgp-Alive1").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::string tmp = root + "/tmp";
    mkdir(tmp.c_str(), 0700);
    mkdir((tmp + "/pgp-work-Stale2").c_str(), 0700);
    writeAll(tmp + "/pgp-work-Stale2/unwrapped", "signed plaintext of a killed run");

    Options o = withPass(kAlicePass);
    o.env["TMPDIR"] = tmp;
    EXPECT_EQ(pgp({"f.txt.pgp", "-o", "out.txt"}, o).code, 0);
    EXPECT_EQ(joined(entries(work)), ".pgp-Alive1 .pgp-notours f.txt f.txt.pgp out.txt ");
    // Intermediate files live in a private directory under TMPDIR (-b).
    ASSERT_EQ(pgp({"-s", "f.txt", "-u", "alice", "+force"}, o).code, 0);
    EXPECT_EQ(pgp({"-b", "f.txt.pgp", "-o", "split.txt", "+force"}, o).code, 0);
    EXPECT_EQ(joined(entries(tmp)), "");
    close(held);
}

// The pass phrase is gone from the process's environment once read, no
// copy of it outlives its use, and no core dump can hold it.
TEST_F(EngineTest, PassPhraseLeavesNoCopies) {
    writeAll(path("f.txt"), "secret plaintext\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    writeAll(path("out.txt"), "exists already\n");
    const std::string pass = kAlicePass;
    struct Seen {
        bool environReadable = false;
        std::string environ;
        std::string memory;
        std::string coreLimit;
    };
    auto look = [](Seen& seen) {
        return [&seen](pid_t pid) {
            std::ifstream env("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
            seen.environReadable = static_cast<bool>(env);
            seen.environ.assign(std::istreambuf_iterator<char>(env), {});
            seen.memory = memoryOf(pid);
            seen.coreLimit = softCoreLimit(pid);
        };
    };
    const char overwrite[] = "Overwrite (y/N)?";
    // Core dumps allowed as far as the system lets us, so that the engine
    // is seen to forbid them itself.
    struct rlimit core;
    getrlimit(RLIMIT_CORE, &core);
    struct rlimit allowed = {core.rlim_max, core.rlim_max};
    setrlimit(RLIMIT_CORE, &allowed);

    // From PGPPASS: held for the whole run, so exactly one copy.
    Seen fromEnv;
    Result r = pgpOnTerminalSteps(
        {"f.txt.pgp", "-o", "out.txt"},
        {{overwrite, "n", look(fromEnv)}, {"new file name:", "", nullptr}}, {{"PGPPASS", pass}});
    EXPECT_TRUE(has(r.out, overwrite)) << r.out;
    EXPECT_FALSE(has(fromEnv.environ, pass));
    // An undumpable process shows its environment to root only.
    if (geteuid() == 0) {
        EXPECT_TRUE(has(fromEnv.environ, "PGPPATH=")) << "the environment could not be read";
    }
    EXPECT_EQ(fromEnv.coreLimit, "0");
    if (!fromEnv.memory.empty()) {
        size_t held = count(fromEnv.memory, pass);
#ifdef VELUM_SANITIZED
        // The sanitizer's runtime reads the environment it started with
        // into a buffer of its own before the program runs; the plain
        // build shows that the program itself keeps no such copy.
        held -= count(fromEnv.memory, "PGPPASS=" + pass);
#endif
        EXPECT_LE(held, 1u);
    }

    // Typed: nothing of it is left once gpg has it.
    Seen typed;
    Result t =
        pgpOnTerminalSteps({"f.txt.pgp", "-o", "out.txt"}, {{"Enter pass phrase:", pass, nullptr},
                                                            {overwrite, "n", look(typed)},
                                                            {"name:", "", nullptr}});
    EXPECT_TRUE(has(t.out, overwrite)) << t.out;
    EXPECT_EQ(typed.coreLimit, "0");
    if (!typed.memory.empty()) {
        EXPECT_EQ(count(typed.memory, pass), 0u);
    }
    EXPECT_EQ(readAll(path("out.txt")), "exists already\n");
    setrlimit(RLIMIT_CORE, &core);
}

// Whether a child that gives up its right to lock memory is refused it.
static bool memoryLocksCanBeRefused() {
    pid_t pid = fork();
    if (pid == 0) {
        static char page[1];
        // The kernel's own call: a sanitizer's run-time makes mlock() succeed.
        _exit(refuseMemoryLocks() && syscall(SYS_mlock, page, sizeof page) != 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every copy of a pass phrase is held in locked memory: the given one for
// the whole run, a typed one and the one handed to gpg while gpg works.
TEST_F(EngineTest, PassPhrasesAreHeldInLockedMemory) {
    if (memoryLocksAreIgnored())
        GTEST_SKIP() << "mlock locks nothing in this build (a sanitizer's runtime ignores it)";
    writeAll(path("f.txt"), "secret plaintext\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    writeAll(path("out.txt"), "exists already\n");
    const char overwrite[] = "Overwrite (y/N)?";
    long given = -1;
    Result r =
        pgpOnTerminalSteps({"f.txt.pgp", "-o", "out.txt"},
                           {{overwrite, "n", [&](pid_t pid) { given = lockedKilobytes(pid); }},
                            {"new file name:", "", nullptr}},
                           {{"PGPPASS", kAlicePass}});
    EXPECT_TRUE(has(r.out, overwrite)) << r.out;
    EXPECT_GT(given, 0);

    // A gpg that notes how much of the engine is locked when it starts.
    const std::string bin = root + "/bin", log = root + "/locked.log";
    mkdir(bin.c_str(), 0700);
    const char* realPath = getenv("PATH");
    writeAll(bin + "/gpg", "#!/bin/sh\ncase \" $* \" in *' --symmetric '*)\n"
                           "  grep VmLck /proc/$PPID/status >>'" +
                               log +
                               "';;\nesac\n"
                               "PATH='" +
                               std::string(realPath ? realPath : "/usr/bin") +
                               "' exec gpg \"$@\"\n");
    chmod((bin + "/gpg").c_str(), 0700);
    writeAll(path("c.txt"), "conventional\n");
    long typedFirst = -1;
    Result c = pgpOnTerminalSteps(
        {"-c", "c.txt"},
        {{"Enter pass phrase:", "shared secret", nullptr},
         {"again:", "shared secret", [&](pid_t pid) { typedFirst = lockedKilobytes(pid); }}},
        {{"PATH", bin + ":" + std::string(realPath ? realPath : "/usr/bin")}});
    EXPECT_GT(typedFirst, 0);
    EXPECT_TRUE(fileExists(path("c.txt.pgp"))) << c.out;
    std::string seen = readAll(log);
    ASSERT_EQ(seen.rfind("VmLck:", 0), 0u) << seen;
    EXPECT_GT(std::strtol(seen.c_str() + 6, nullptr, 10), 0) << seen;
}

// Where the system refuses to lock memory, the run says so once and goes on.
TEST_F(EngineTest, MemoryThatCannotBeLockedIsSaidOnce) {
    if (!memoryLocksCanBeRefused())
        GTEST_SKIP() << "this system does not let a process give up locking memory";
    writeAll(path("f.txt"), "secret plaintext\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    Options o = withPass(kAlicePass);
    o.memoryLocksRefused = true;
    Result r = pgp({"f.txt.pgp", "-o", "out.txt"}, o);
    EXPECT_EQ(r.code, 0) << r.all();
    EXPECT_EQ(readAll(path("out.txt")), "secret plaintext\n");
    EXPECT_EQ(count(r.err, "pgp: Warning: the pass phrase cannot be locked in memory "
                           "(RLIMIT_MEMLOCK is too low): it may be written to swap."),
              1u)
        << r.all();
    // Where it can be locked, nothing is said.
    Result locked = pgp({"f.txt.pgp", "-o", "again.txt"}, withPass(kAlicePass));
    EXPECT_EQ(locked.code, 0) << locked.all();
    EXPECT_EQ(locked.all().find("locked in memory"), std::string::npos) << locked.all();
}

// Files the engine makes are private to the user whatever the umask; an
// existing output file keeps its mode.
TEST_F(EngineTest, NewFilesArePrivateExistingOnesKeepTheirMode) {
    mode_t before = umask(022);
    writeAll(path("f.txt"), "private words\n");
    ASSERT_EQ(pgp({"-e", "f.txt", "alice"}).code, 0);
    EXPECT_EQ(modeOf(path("f.txt.pgp")), 0600u);
    ASSERT_EQ(pgp({"f.txt.pgp", "-o", "new.txt"}, withPass(kAlicePass)).code, 0);
    EXPECT_EQ(modeOf(path("new.txt")), 0600u);
    ASSERT_EQ(pgp({"-sb", "f.txt", "-u", "alice"}, withPass(kAlicePass)).code, 0);
    EXPECT_EQ(modeOf(path("f.txt.sig")), 0600u);
    ASSERT_EQ(pgp({"-kxa", "alice", "alice-key"}).code, 0);
    EXPECT_EQ(modeOf(path("alice-key.asc")), 0600u);

    writeAll(path("shared.txt"), "old\n");
    chmod(path("shared.txt").c_str(), 0644);
    ASSERT_EQ(pgp({"f.txt.pgp", "-o", "shared.txt", "+force"}, withPass(kAlicePass)).code, 0);
    EXPECT_EQ(readAll(path("shared.txt")), "private words\n");
    EXPECT_EQ(modeOf(path("shared.txt")), 0644u);
    umask(before);
}
