// Runs the pgp program in throwaway PGP homes: keys for Alice and Bob are
// made once per test program (by pgp -kg itself), and every test works on
// its own copy of them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

struct Result {
    int code = -1;
    std::string out; // standard output
    std::string err; // standard error
    std::string all() const { return out + err; }
};

// One step of a dialogue on the terminal: when `waitFor` has appeared,
// `action` (if any) is run with the program's process id, then `answer` is
// typed (unless `typeNothing`).
struct TerminalStep {
    std::string waitFor;
    std::string answer;
    std::function<void(pid_t)> action;
    bool typeNothing = false;
};

struct Options {
    std::string input;                      // standard input (answers)
    std::map<std::string, std::string> env; // extra variables; "" value removes one
    bool sigchldIgnored = false;            // started by a parent that ignores SIGCHLD
    std::map<int, std::string> descriptors; // more open descriptors, each reading this text
    std::map<int, std::string> openPaths;   // more descriptors, opened on these paths
    bool memoryLocksRefused = false;        // no RLIMIT_MEMLOCK, nor root's CAP_IPC_LOCK
    std::string outputTo;                   // standard output into this file (say /dev/full)
};

// A disk that fills at a chosen byte. Where this process may mount one (as
// root, as CI runs), `dir` becomes a small tmpfs of its own; elsewhere (or
// with VELUM_TEST_FULL_DISK=injected) the runs given env() write through an
// injected writer that fails with ENOSPC under `dir` once each process has
// written the room left there.
class FullDisk {
public:
    // `injected`: the injected writer even where a tmpfs could be mounted,
    // for a place that is not a directory of its own (one file).
    explicit FullDisk(std::string dir, bool injected = false);
    ~FullDisk(); // unmounted again
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Full but for `room` bytes (a tmpfs counts in pages), once the
    // test's own files are in place.
    void fill(size_t room);
    // Room again, for the next case's files.
    void release();
    bool mounted() const { return mounted_; }
    // The variables a run on this disk needs.
    std::map<std::string, std::string> env() const;

private:
    std::string dir_;
    bool mounted_ = false;
    size_t room_ = 0;
};

// In a child about to exec: makes mlock fail (RLIMIT_MEMLOCK 0 and, for
// root, CAP_IPC_LOCK dropped). False when the system does not let go of it.
bool refuseMemoryLocks();

std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& data);
bool fileExists(const std::string& path);
std::string randomBytes(size_t n, unsigned seed);

// The test's own environment without PGPPASS and GNUPGHOME, with `extra`
// over it (an empty value removes a variable), as NAME=VALUE strings.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra);

// What `command` (run by the shell) writes on standard output; `succeeded`,
// when given, says whether it exited 0.
std::string commandOutput(const std::string& command, bool* succeeded = nullptr);

// PGPPASS set to `pass`, and `input` on standard input.
Options withPass(const std::string& pass, const std::string& input = "");

// The names in the directory `dir`, "." and ".." among them.
std::set<std::string> namesIn(const std::string& dir);

// How often `part` stands in `text`.
size_t count(const std::string& text, const std::string& part);

extern const char kAlicePass[];
extern const char kBobPass[];

// Every test gets `home` (a copy of Alice's PGP home, which also holds
// Bob's public key), a working directory `work` and a user HOME of its own.
class EngineTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // pgp with `args` in `work`, without a terminal (answers from stdin).
    Result pgp(const std::vector<std::string>& args, const Options& options = {});
    Result pgp(const std::vector<std::string>& args, const std::string& input) {
        Options o;
        o.input = input;
        return pgp(args, o);
    }
    // pgp on a pseudo-terminal: each pair waits for the text, then types the answer.
    // With `pipes`, standard input reads `pipes->first` and standard output
    // goes to the file `pipes->second`, as in "pgp -f <in >out" typed at
    // the terminal.
    Result pgpOnTerminal(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& dialogue,
                         const std::map<std::string, std::string>& env = {},
                         const std::pair<std::string, std::string>* pipes = nullptr);
    Result pgpOnTerminalSteps(const std::vector<std::string>& args,
                              const std::vector<TerminalStep>& steps,
                              const std::map<std::string, std::string>& env = {},
                              const std::pair<std::string, std::string>* pipes = nullptr);

    std::string path(const std::string& name) const { return work + "/" + name; }
    void useHome(const std::string& dir) { home = dir; }
    std::string copyOfHome(const std::string& source, const std::string& name);

    std::string root; // this test's directory
    std::string work;
    std::string home;
    std::string userHome;
    static std::string suiteRoot;
    static std::string aliceHome;
    static std::string bobHome;
    static std::string bobKeyFile; // Bob's public key, ASCII
    std::vector<std::string> homesUsed;
};

// Stops the agent gpg started for a PGP home.
void stopAgent(const std::string& pgpHome);

} // namespace enginetest
