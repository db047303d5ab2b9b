// Measures what the pgp engine itself costs, apart from gpg: the time from
// start to the first exec of gpg, and the total minus the time spent in gpg,
// for "-e" and for "-kv" on a ring of 1,000 keys. Prints figures only.
//
//   bench_engine [work-directory]   (the ring is kept there for later runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kKeys = 1000;
const int kRounds = 5;

struct Timing {
    double firstExecMs = 0, ownMs = 0, totalMs = 0;
};

int runQuiet(std::vector<std::string> args, const std::string& errFile, const std::string& inFile) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    fflush(stdout); // or the child's freopen would print our buffer again
    pid_t pid = fork();
    if (pid == 0) {
        FILE* in = freopen(inFile.empty() ? "/dev/null" : inFile.c_str(), "r", stdin);
        FILE* out = freopen("/dev/null", "w", stdout);
        FILE* err = freopen(errFile.c_str(), "w", stderr);
        (void)in, (void)out, (void)err;
        setsid();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 1,000 small keys in one gpg run: ed25519 keys are made in milliseconds.
bool makeRing(const std::string& dir) {
    std::string gnupg = dir + "/gnupg";
    mkdir(dir.c_str(), 0700);
    mkdir(gnupg.c_str(), 0700);
    std::ofstream(gnupg + "/gpg-agent.conf") << "default-cache-ttl 0\nmax-cache-ttl 0\n";
    std::string params = dir + "/params";
    std::ofstream p(params);
    p << "%no-protection\n";
    for (int i = 0; i < kKeys; ++i)
        p << "Key-Type: eddsa\nKey-Curve: ed25519\nKey-Usage: sign\nSubkey-Type: ecdh\n"
             "Subkey-Curve: cv25519\nSubkey-Usage: encrypt\nName-Real: Bench User "
          << i << "\nName-Email: user" << i << "@bench.example\nExpire-Date: 0\n%commit\n";
    p.close();
    std::string err = dir + "/keygen.err";
    return runQuiet({"gpg", "--homedir", gnupg, "--batch", "--no-default-keyring", "--keyring",
                     "gnupg-ring:" + dir + "/pubring.pgp", "--gen-key", params},
                    err, "") == 0;
}

bool parseTiming(const std::string& errFile, Timing& t) {
    std::ifstream in(errFile);
    std::string line;
    while (std::getline(in, line)) {
        long long first, total, gpg;
        if (sscanf(line.c_str(), "engine-timing: first-exec-us=%lld total-us=%lld gpg-us=%lld",
                   &first, &total, &gpg) == 3) {
            t.firstExecMs = first / 1000.0;
            t.totalMs = total / 1000.0;
            t.ownMs = (total - gpg) / 1000.0;
            return true;
        }
    }
    return false;
}

void measure(const char* label, const std::vector<std::string>& args, const std::string& dir) {
    std::vector<Timing> runs;
    for (int i = 0; i < kRounds; ++i) {
        Timing t;
        std::string err = dir + "/run.err";
        int code = runQuiet(args, err, "");
        if (code != 0 || !parseTiming(err, t)) {
            printf("%-28s failed (exit %d)\n", label, code);
            return;
        }
        runs.push_back(t);
    }
    auto median = [&](double Timing::*field) {
        std::vector<double> v;
        for (auto& r : runs)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    printf("%-28s start to first gpg %7.2f ms   own %7.2f ms   total %8.1f ms\n", label,
           median(&Timing::firstExecMs), median(&Timing::ownMs), median(&Timing::totalMs));
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp/pgp-bench";
    mkdir(dir.c_str(), 0700);
    std::string home = dir + "/home";
    struct stat st;
    if (stat((home + "/pubring.pgp").c_str(), &st) != 0) {
        printf("making a ring of %d keys in %s ...\n", kKeys, home.c_str());
        fflush(stdout);
        auto t0 = std::chrono::steady_clock::now();
        if (!makeRing(home)) {
            printf("key generation failed (see %s/keygen.err)\n", home.c_str());
            return 1;
        }
        printf("  done in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    setenv("PGPPATH", home.c_str(), 1);
    setenv("PGP_ENGINE_TIMING", "1", 1);
    std::ofstream(dir + "/letter.txt") << "A short letter for the benchmark.\n";
    if (chdir(dir.c_str()) != 0)
        return 1;
    printf("median of %d runs, ring of %d keys\n", kRounds, kKeys);
    measure("-e letter.txt user500",
            {PGP_BINARY, "-e", "letter.txt", "user500@bench.example", "+force", "+batchmode"}, dir);
    measure("-kv (1,000 keys)", {PGP_BINARY, "-kv", "pubring.pgp"}, dir);
    measure("-kv user500", {PGP_BINARY, "-kv", "user500@bench"}, dir);
    runQuiet({"gpgconf", "--homedir", home + "/gnupg", "--kill", "gpg-agent"}, "/dev/null", "");
    return 0;
}
