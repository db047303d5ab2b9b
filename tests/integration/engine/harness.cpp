#include "harness.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace enginetest {

const char kAlicePass[] = "alice's pass phrase";
const char kBobPass[] = "bob pass";

std::string EngineTest::suiteRoot;
std::string EngineTest::aliceHome;
std::string EngineTest::bobHome;
std::string EngineTest::bobKeyFile;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

Options withPass(const std::string& pass, const std::string& input) {
    Options o;
    o.env["PGPPASS"] = pass;
    o.input = input;
    return o;
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen());
    return s;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        auto eq = v.find('=');
        if (eq != std::string::npos)
            vars[v.substr(0, eq)] = v.substr(eq + 1);
    }
    vars.erase("PGPPASS");
    vars.erase("GNUPGHOME");
    for (const auto& [k, v] : extra) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> env;
    for (const auto& [k, v] : vars)
        env.push_back(k + "=" + v);
    return env;
}

std::string commandOutput(const std::string& command, bool* succeeded) {
    std::string said;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (succeeded)
            *succeeded = false;
        return said;
    }
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        said += buf;
    const int status = pclose(p);
    if (succeeded)
        *succeeded = status == 0;
    return said;
}

namespace {

bool gpgOnPath() {
    const char* p = getenv("PATH");
    std::string path = p ? p : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        std::string dir =
            path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && access((dir + "/gpg").c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return false;
}

void makeDir(const std::string& d) {
    mkdir(d.c_str(), 0700);
}

// Copies a directory tree, leaving out the agent's sockets.
void copyTree(const std::string& from, const std::string& to) {
    makeDir(to);
    DIR* d = opendir(from.c_str());
    if (!d)
        return;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string src = from + "/" + name, dst = to + "/" + name;
        struct stat st;
        if (lstat(src.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            copyTree(src, dst);
        else if (S_ISREG(st.st_mode)) {
            writeAll(dst, readAll(src));
            chmod(dst.c_str(), st.st_mode & 0777);
        }
    }
    closedir(d);
    chmod(to.c_str(), 0700);
}

void removeTree(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string p = dir + "/" + name;
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            removeTree(p);
        else
            unlink(p.c_str());
    }
    closedir(d);
    rmdir(dir.c_str());
}

struct Argv {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    explicit Argv(std::vector<std::string> s) : strings(std::move(s)) {
        for (auto& x : strings)
            pointers.push_back(x.data());
        pointers.push_back(nullptr);
    }
};

Result runProgram(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& env, const std::string& input,
                  const std::string& scratch, const Options& options = {}) {
    const std::map<int, std::string>& descriptors = options.descriptors;
    std::vector<std::string> full = {PGP_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    Argv argv(full), envp(env);
    std::string inFile = scratch + ".in", outFile = scratch + ".out", errFile = scratch + ".err";
    writeAll(inFile, input);
    for (const auto& [fd, text] : descriptors)
        writeAll(scratch + ".fd" + std::to_string(fd), text);
    pid_t pid = fork();
    if (pid == 0) {
        setsid(); // no controlling terminal: answers come from standard input
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        int in = open(inFile.c_str(), O_RDONLY);
        int out = options.outputTo.empty()
                      ? open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                      : open(options.outputTo.c_str(), O_WRONLY);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (options.sigchldIgnored) // an ignored SIGCHLD survives exec
            signal(SIGCHLD, SIG_IGN);
        for (const auto& [fd, text] : descriptors) {
            int extra = open((scratch + ".fd" + std::to_string(fd)).c_str(), O_RDONLY);
            dup2(extra, fd);
        }
        for (const auto& [fd, file] : options.openPaths) {
            int extra = open(file.c_str(), O_RDONLY);
            dup2(extra, fd);
        }
        if (options.memoryLocksRefused && !refuseMemoryLocks())
            _exit(125);
        execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
        _exit(126);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readAll(outFile);
    r.err = readAll(errFile);
    return r;
}

} // namespace

bool refuseMemoryLocks() {
    struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_MEMLOCK, &none) != 0)
        return false;
    if (geteuid() != 0)
        return true;
    // Root locks whatever the limit while it has CAP_IPC_LOCK: out of the
    // bounding, inheritable and ambient sets, exec gives it back no more.
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (prctl(PR_CAPBSET_DROP, CAP_IPC_LOCK, 0, 0, 0) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_IPC_LOCK;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

void stopAgent(const std::string& pgpHome) {
    std::string gnupg = pgpHome + "/gnupg";
    if (!fileExists(gnupg))
        return;
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("gpgconf", "gpgconf", "--homedir", gnupg.c_str(), "--kill", "gpg-agent", nullptr);
        _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
}

void EngineTest::SetUpTestSuite() {
    if (!gpgOnPath())
        return; // every test fails in SetUp with the reason
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pgpit-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return;
    suiteRoot = buf.data();
    aliceHome = suiteRoot + "/alice";
    bobHome = suiteRoot + "/bob";
    auto env = [&](const std::string& home) {
        return environmentWith({{"PGPPATH", home}, {"HOME", suiteRoot}, {"PAGER", "cat"}});
    };
    std::string scratch = suiteRoot + "/setup";
    Result a = runProgram({"-kg"}, suiteRoot, env(aliceHome),
                          std::string("2048\nAlice Test <alice@example.org>\n") + kAlicePass +
                              "\n" + kAlicePass + "\n",
                          scratch);
    Result b = runProgram({"-kg"}, suiteRoot, env(bobHome),
                          std::string("1\nBob Other <bob@example.org>\n") + kBobPass + "\n" +
                              kBobPass + "\n",
                          scratch);
    bobKeyFile = suiteRoot + "/bobkey.asc";
    Result x = runProgram({"-kxa", "bob", bobKeyFile, "pubring.pgp"}, suiteRoot, env(bobHome), "",
                          scratch);
    Result k = runProgram({"-ka", bobKeyFile}, suiteRoot, env(aliceHome), "n\n", scratch);
    std::string aliceKey = suiteRoot + "/alicekey.pgp";
    Result y = runProgram({"-kx", "alice", aliceKey}, suiteRoot, env(aliceHome), "", scratch);
    Result z = runProgram({"-ka", aliceKey}, suiteRoot, env(bobHome), "n\n", scratch);
    if (a.code || b.code || x.code || k.code || y.code || z.code) {
        fprintf(stderr, "key set-up failed:\n%s%s\n%s%s\n%s\n%s\n", a.out.c_str(), a.err.c_str(),
                b.out.c_str(), b.err.c_str(), x.out.c_str(), k.out.c_str());
        aliceHome.clear();
    }
}

void EngineTest::TearDownTestSuite() {
    if (suiteRoot.empty())
        return;
    stopAgent(suiteRoot + "/alice");
    stopAgent(suiteRoot + "/bob");
    if (!getenv("KEEP_ENGINE_TEST_FILES"))
        removeTree(suiteRoot);
}

void EngineTest::SetUp() {
    ASSERT_TRUE(gpgOnPath()) << "gpg (Debian package gnupg) is not installed or not in PATH: the "
                                "engine's integration tests need it.";
    ASSERT_FALSE(aliceHome.empty()) << "generating the test keys with pgp -kg failed";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Short paths: gpg's agent sockets live in the home and have little room.
    static int counter = 0;
    root = suiteRoot + "/" + std::to_string(++counter);
    writeAll(suiteRoot + "/" + std::to_string(counter) + ".name", info->name());
    makeDir(root);
    work = root + "/work";
    userHome = root + "/user";
    makeDir(work);
    makeDir(userHome);
    home = copyOfHome(aliceHome, "h");
}

std::string EngineTest::copyOfHome(const std::string& source, const std::string& name) {
    std::string dir = root + "/" + name;
    copyTree(source, dir);
    homesUsed.push_back(dir);
    return dir;
}

void EngineTest::TearDown() {
    for (const auto& h : homesUsed)
        stopAgent(h);
    // The user's own GnuPG home is never touched.
    EXPECT_FALSE(fileExists(userHome + "/.gnupg"));
}

Result EngineTest::pgp(const std::vector<std::string>& args, const Options& options) {
    std::map<std::string, std::string> vars = {
        {"PGPPATH", home}, {"HOME", userHome}, {"PAGER", "cat"}};
    for (const auto& [k, v] : options.env)
        vars[k] = v;
    return runProgram(args, work, environmentWith(vars), options.input, root + "/run", options);
}

Result EngineTest::pgpOnTerminal(const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& dialogue,
                                 const std::map<std::string, std::string>& env,
                                 const std::pair<std::string, std::string>* pipes) {
    std::vector<TerminalStep> steps;
    for (const auto& [text, answer] : dialogue)
        steps.push_back({text, answer, nullptr});
    return pgpOnTerminalSteps(args, steps, env, pipes);
}

Result EngineTest::pgpOnTerminalSteps(const std::vector<std::string>& args,
                                      const std::vector<TerminalStep>& dialogue,
                                      const std::map<std::string, std::string>& env,
                                      const std::pair<std::string, std::string>* pipes) {
    if (pipes)
        writeAll(root + "/terminal.in", pipes->first);
    std::map<std::string, std::string> vars = {
        {"PGPPATH", home}, {"HOME", userHome}, {"PAGER", "cat"}, {"TERM", "dumb"}};
    for (const auto& [k, v] : env)
        vars[k] = v;
    std::vector<std::string> full = {PGP_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    Argv argv(full), envp(environmentWith(vars));
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(work.c_str()) != 0)
            _exit(126);
        if (pipes) {
            int in = open((root + "/terminal.in").c_str(), O_RDONLY);
            int out = open(pipes->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(out, 1);
        }
        execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
        _exit(126);
    }
    Result r;
    std::string seen;
    size_t step = 0;
    size_t searchFrom = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (step < dialogue.size()) {
            const TerminalStep& now = dialogue[step];
            auto at = seen.find(now.waitFor, searchFrom);
            if (at != std::string::npos) {
                searchFrom = at + now.waitFor.size();
                if (now.action)
                    now.action(pid);
                std::string answer = now.answer + "\r";
                if (!now.typeNothing)
                    (void)!write(master, answer.data(), answer.size());
                ++step;
                continue;
            }
        }
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break; // EIO once the program has ended
            seen.append(buf, static_cast<size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = seen;
    return r;
}

FullDisk::FullDisk(std::string dir, bool injected) : dir_(std::move(dir)) {
    const char* mode = getenv("VELUM_TEST_FULL_DISK");
    injected = injected || (mode && std::string(mode) == "injected");
    mounted_ = !injected && geteuid() == 0 &&
               mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=4m,mode=0700") == 0;
}

FullDisk::~FullDisk() {
    if (mounted_)
        umount2(dir_.c_str(), MNT_DETACH);
}

void FullDisk::release() {
    if (mounted_)
        unlink((dir_ + "/.filler").c_str());
}

void FullDisk::fill(size_t room) {
    room_ = room;
    if (!mounted_)
        return;
    release();
    std::string filler = dir_ + "/.filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> zeros(65536, '\0');
    off_t size = 0;
    for (;;) {
        ssize_t n = write(fd, zeros.data(), zeros.size());
        if (n <= 0)
            break;
        size += n;
    }
    if (room > 0)
        (void)!ftruncate(fd, size > static_cast<off_t>(room) ? size - static_cast<off_t>(room) : 0);
    close(fd);
}

std::map<std::string, std::string> FullDisk::env() const {
    if (mounted_)
        return {};
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asanOptions = asan && *asan ? std::string(asan) + ":" : "";
    // The writer comes before the sanitizer's runtime in a sanitized engine.
    return {{"LD_PRELOAD", ENOSPC_PRELOAD},
            {"VELUM_TEST_ENOSPC_DIR", dir_},
            {"VELUM_TEST_ENOSPC_AFTER", std::to_string(room_)},
            {"ASAN_OPTIONS", asanOptions + "verify_asan_link_order=0"}};
}

} // namespace enginetest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
