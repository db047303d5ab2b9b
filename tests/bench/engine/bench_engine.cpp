// Measures what the pgp engine itself costs, apart from gpg: the time from
// start to the first exec of gpg, and the total minus the time spent in gpg,
// for "-e" and for "-kv" on a ring of 1,000 keys; and decrypting 8 MB (binary
// and armoured) and 200 MB (binary): the peak resident memory of the engine
// and of gpg, and its time beside plain gpg decrypting the same file. With
// another build of the engine, that one is measured beside this one in the
// same run. Also armour in parts: 600 KB written with ARMORLINES=1 (about
// 12,500 part files) and read back from the parts beside each other and from
// one file that holds them all, in time and peak memory; and 10 MB encrypted
// to a PGP 2.x key beside one gpg1 pass, in time and peak memory. Prints
// figures only.
//
//   bench_engine [work-directory [other-pgp [parts|pgp2]]]   (the ring is kept
//                      there; "parts": the parts alone, "pgp2": the PGP 2.x key alone)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kKeys = 1000;
const int kRounds = 5;

const long kBigMegabytes = 200;
const int kDecryptRounds = 7;

struct Timing {
    double firstExecMs = 0, ownMs = 0, totalMs = 0;
    long peakKb = 0, gpgPeakKb = 0;
};

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `args` with standard output thrown away; the exit code, and in
// `peakKb` and `cpuSeconds` the peak resident memory and the processor time
// of it and of whatever it ran.
int runQuiet(std::vector<std::string> args, const std::string& errFile, const std::string& inFile,
             long* peakKb = nullptr, double* cpuSeconds = nullptr) {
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
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    if (cpuSeconds)
        *cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
        if (sscanf(line.c_str(),
                   "engine-timing: first-exec-us=%lld total-us=%lld gpg-us=%lld peak-kb=%ld "
                   "gpg-peak-kb=%ld",
                   &first, &total, &gpg, &t.peakKb, &t.gpgPeakKb) >= 3) {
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
    // The engine reports -1 for the first exec when it ran no gpg at all.
    const double firstExec = median(&Timing::firstExecMs);
    char first[32] = " (no gpg run)";
    if (firstExec >= 0)
        snprintf(first, sizeof first, "%7.2f ms", firstExec);
    printf("%-28s start to first gpg %s   own %7.2f ms   total %8.1f ms\n", label, first,
           median(&Timing::ownMs), median(&Timing::totalMs));
}

// "-kv" on the whole ring beside gpg listing the same ring in a home of its
// own (so that neither disturbs the other's trust database), wall time of
// each, the programs taking turns after one round not counted, median of the
// rounds; with another build of the engine, that one takes its turn too.
void measureListing(const std::string& dir, const std::string& home, int rounds,
                    const std::string& against) {
    std::string gnupg = dir + "/plain-gnupg";
    mkdir(gnupg.c_str(), 0700);
    runQuiet({"cp", home + "/pubring.pgp", gnupg + "/ring.pgp"}, "/dev/null", "");
    std::vector<std::vector<std::string>> programs = {
        {PGP_BINARY, "-kv", "pubring.pgp"},
        {"gpg", "--homedir", gnupg, "--no-default-keyring", "--keyring",
         "gnupg-ring:" + gnupg + "/ring.pgp", "--list-keys"}};
    if (!against.empty())
        programs.push_back({against, "-kv", "pubring.pgp"});
    for (const auto& p : programs)
        runQuiet(p, dir + "/run.err", "");
    std::vector<std::vector<double>> ms(programs.size());
    std::vector<double> ratios, againstRatios;
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < programs.size(); ++k) {
            auto t = std::chrono::steady_clock::now();
            int code = runQuiet(programs[k], dir + "/run.err", "");
            ms[k].push_back(secondsSince(t) * 1000);
            if (code != 0) {
                printf("%-28s failed (exit %d of %s)\n", "-kv beside gpg --list-keys", code,
                       programs[k][0].c_str());
                return;
            }
        }
        ratios.push_back(ms[0].back() / ms[1].back());
        if (!against.empty())
            againstRatios.push_back(ms[2].back() / ms[1].back());
    }
    printf("-kv beside gpg --list-keys (wall, median of %d, taking turns): engine %.1f ms, gpg "
           "%.1f ms, %.2fx (median of the rounds' ratios)\n",
           rounds, median(ms[0]), median(ms[1]), median(ratios));
    if (!against.empty())
        printf("  against    %.1f ms, %.2fx\n", median(ms[2]), median(againstRatios));
}

// Random bytes (incompressible, as a real archive or image would be).
bool writeRandomFile(const std::string& path, long megabytes) {
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(1 << 17);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long i = 0; i < megabytes; ++i) {
        for (auto& w : block) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * sizeof block[0]));
    }
    return static_cast<bool>(out.flush());
}

// One decryption to measure: a ciphertext of `megabytes` of random data,
// armoured or not, decrypted `rounds` times by each program.
struct DecryptCase {
    long megabytes;
    bool armored;
    int rounds;
};

// What decrypting took one program: wall and processor time of each run.
struct DecryptRuns {
    std::string label;
    std::string binary; // empty: plain gpg
    std::vector<double> seconds, cpu, ownMs;
    long peakKb = 0;
    Timing engine;
};

// The ciphertext of `c`, made once and kept in `dir` for later runs.
std::string cipherFor(const std::string& dir, const std::string& home, const DecryptCase& c) {
    const std::string name = dir + "/big" + std::to_string(c.megabytes);
    const std::string plain = name + ".bin", cipher = name + (c.armored ? ".asc" : ".pgp");
    const std::string gnupg = home + "/gnupg", ring = "gnupg-ring:" + home + "/pubring.pgp";
    struct stat st;
    if (stat(cipher.c_str(), &st) == 0)
        return cipher;
    std::vector<std::string> args = {
        "gpg",       "--homedir", gnupg,           "--batch", "--yes", "--no-default-keyring",
        "--keyring", ring,        "--trust-model", "always",  "-r",    "user500@bench.example",
        "-o",        cipher};
    if (c.armored)
        args.push_back("-a");
    args.insert(args.end(), {"-e", plain});
    bool made =
        writeRandomFile(plain, c.megabytes) && runQuiet(args, dir + "/encrypt.err", "") == 0;
    unlink(plain.c_str());
    return made ? cipher : std::string();
}

bool runDecrypt(DecryptRuns& r, const std::string& dir, const std::string& home,
                const std::string& cipher) {
    const std::string out = dir + "/big.out", err = dir + "/run.err";
    std::vector<std::string> args =
        r.binary.empty() ? std::vector<std::string>{"gpg",
                                                    "--homedir",
                                                    home + "/gnupg",
                                                    "--batch",
                                                    "--yes",
                                                    "--no-default-keyring",
                                                    "--keyring",
                                                    "gnupg-ring:" + home + "/pubring.pgp",
                                                    "-o",
                                                    out,
                                                    "-d",
                                                    cipher}
                         : std::vector<std::string>{r.binary, cipher, "-o", out, "+force"};
    auto t0 = std::chrono::steady_clock::now();
    long peak = 0;
    double cpu = 0;
    int code = runQuiet(args, err, "", &peak, &cpu);
    r.seconds.push_back(secondsSince(t0));
    r.cpu.push_back(cpu);
    r.peakKb = std::max(r.peakKb, peak);
    unlink(out.c_str());
    if (code != 0)
        return false;
    if (r.binary.empty())
        return true;
    Timing t;
    if (!parseTiming(err, t))
        return false;
    r.ownMs.push_back(t.ownMs);
    r.engine.peakKb = std::max(r.engine.peakKb, t.peakKb);
    r.engine.gpgPeakKb = std::max(r.engine.gpgPeakKb, t.gpgPeakKb);
    return true;
}

// Each engine decrypting a big file beside gpg decrypting it alone; the
// first of `programs` is plain gpg, the figures of the others are ratios to it.
void measureDecrypt(const std::string& dir, const std::string& home, const DecryptCase& c,
                    std::vector<DecryptRuns> programs) {
    const std::string cipher = cipherFor(dir, home, c);
    const char* form = c.armored ? "armoured" : "binary";
    if (cipher.empty()) {
        printf("making the %ld MB %s ciphertext failed\n", c.megabytes, form);
        return;
    }
    // Taking turns at going first, so that none always finds another's
    // output still being written back.
    for (int i = 0; i < c.rounds; ++i)
        for (size_t k = 0; k < programs.size(); ++k) {
            DecryptRuns& r = programs[(i + k) % programs.size()];
            if (!runDecrypt(r, dir, home, cipher)) {
                printf("decrypting %ld MB by %s failed (see %s/run.err)\n", c.megabytes,
                       r.label.c_str(), dir.c_str());
                return;
            }
        }
    const DecryptRuns& gpg = programs[0];
    double g = median(gpg.seconds), gc = median(gpg.cpu);
    printf("decrypt %ld MB %s (median of %d)   plain gpg %.3f s, processor time %.3f s\n",
           c.megabytes, form, c.rounds, g, gc);
    for (size_t k = 1; k < programs.size(); ++k) {
        const DecryptRuns& r = programs[k];
        double e = median(r.seconds), ec = median(r.cpu);
        printf("  %-10s %.3f s (%.2fx), processor time %.3f s (%.2fx), own time %.1f ms\n",
               r.label.c_str(), e, e / g, ec, ec / gc, median(r.ownMs));
        printf("             peak resident memory: engine %.1f MB, its gpg %.1f MB "
               "(every process %.1f MB); plain gpg %.1f MB\n",
               r.engine.peakKb / 1024.0, r.engine.gpgPeakKb / 1024.0, r.peakKb / 1024.0,
               gpg.peakKb / 1024.0);
    }
}

// Encrypting to a PGP 2.x key (version 3, made by pgp2gen) in a home of its
// own: the engine beside one gpg1 pass of the same file to the same key.
struct Pgp2Bench {
    std::string home, file, out, key;
    std::string text; // 10 MB of lines of text, which compress
};

// The key pair, brought into the home as a user would bring it; its key
// id, empty when that failed.
std::string makePgp2Home(const std::string& dir, Pgp2Bench& b) {
    b.home = dir + "/pgp2home";
    const std::string old = dir + "/pgp2old", answer = dir + "/no.txt", err = dir + "/pgp2.err";
    b.file = dir + "/pgp2-10mb.bin";
    b.text = dir + "/pgp2-10mb.txt";
    b.out = dir + "/pgp2.out";
    runQuiet({"rm", "-rf", b.home, old}, "/dev/null", "");
    mkdir(b.home.c_str(), 0700);
    mkdir(old.c_str(), 0700);
    std::ofstream(answer) << "n\n";
    const std::string made = dir + "/pgp2gen.out";
    std::string command = std::string(PGP2GEN_BINARY) + " keypair " + old +
                          " --uid 'Old Key <old@bench.example>' --pass old > " + made;
    if (system(command.c_str()) != 0)
        return "";
    b.key = "old@bench.example";
    const char* before = getenv("PGPPATH");
    const std::string kept = before ? before : "";
    setenv("PGPPATH", b.home.c_str(), 1);
    bool added = runQuiet({PGP_BINARY, "-ka", old + "/secring.pgp"}, err, answer) == 0 &&
                 runQuiet({PGP_BINARY, "-ka", old + "/pubring.pgp"}, err, answer) == 0;
    setenv("PGPPATH", kept.c_str(), 1);
    // Words drawn at random: text that compresses about as a letter does.
    const char* const words[] = {"the",  "of",     "and",    "letter", "a",     "key",
                                 "sent", "before", "market", "Monday", "to",    "report",
                                 "we",   "which",  "number", "under",  "river", "signed"};
    std::ofstream text(b.text);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long size = 0; size < 10l << 20;) {
        std::string line;
        for (int w = 0; w < 11; ++w) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            line += std::string(w ? " " : "") + words[x % 18];
        }
        line += ".\n";
        text << line;
        size += static_cast<long>(line.size());
    }
    text.close();
    return added && text && writeRandomFile(b.file, 10) ? b.key : "";
}

// gpg1 encrypting `b.file` in one pass: with PGP 2.6.3's options as the
// engine gives them to its own gpg1 run (IDEA, no MDC, the old-style mode,
// in which gpg1 compresses nothing), or with gpg1's defaults (ZIP).
std::vector<std::string> gpg1Encrypt(const Pgp2Bench& b, const std::string& file, bool pgp2Form) {
    std::vector<std::string> args = {"gpg1",
                                     "--homedir",
                                     b.home + "/gnupg1",
                                     "--no-default-keyring",
                                     "--keyring",
                                     b.home + "/pubring.pgp",
                                     "--secret-keyring",
                                     b.home + "/secring.pgp",
                                     "--batch",
                                     "--yes",
                                     "--trust-model",
                                     "always",
                                     "--allow-weak-digest-algos"};
    if (pgp2Form)
        args.insert(args.end(),
                    {"--force-v3-sigs", "--digest-algo", "MD5", "--cipher-algo", "IDEA",
                     "--compress-algo", "1", "--disable-mdc", "--no-force-mdc", "--rfc1991"});
    args.insert(args.end(), {"-r", b.key, "-o", b.out, "--encrypt", file});
    return args;
}

// 10 MB to a PGP 2.x key: each engine ("-e": compressed, IDEA) beside gpg1
// in one pass, wall time, median of `rounds` taking turns, and the peak
// resident memory.
void measurePgp2File(const std::string& dir, const Pgp2Bench& b, const std::string& file,
                     const char* what, const std::vector<std::string>& engines, int rounds) {
    struct Program {
        std::string label;
        std::vector<std::string> args;
        bool engine;
        std::vector<double> seconds;
        long peakKb = 0, gpgPeakKb = 0;
    };
    std::vector<Program> programs = {
        {"gpg1 --encrypt, PGP 2.6.3's options", gpg1Encrypt(b, file, true), false, {}},
        {"gpg1 --encrypt, its defaults", gpg1Encrypt(b, file, false), false, {}}};
    for (const auto& e : engines)
        programs.push_back({e == PGP_BINARY ? "engine -e" : "against -e",
                            {e, "-e", file, b.key, "-o", b.out, "+force", "+batchmode"},
                            true,
                            {}});
    const char* before = getenv("PGPPATH");
    const std::string kept = before ? before : "";
    setenv("PGPPATH", b.home.c_str(), 1);
    setenv("PGP_ENGINE_TIMING", "1", 1);
    const std::string err = dir + "/pgp2.err";
    for (int i = 0; i <= rounds; ++i)
        for (size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(i + k) % programs.size()];
            auto t0 = std::chrono::steady_clock::now();
            long peak = 0;
            int code = runQuiet(p.args, err, "", &peak);
            double took = secondsSince(t0);
            Timing t;
            if (code != 0 || (p.engine && !parseTiming(err, t))) {
                printf("%s failed (exit %d, see %s)\n", p.label.c_str(), code, err.c_str());
                setenv("PGPPATH", kept.c_str(), 1);
                return;
            }
            if (i == 0)
                continue; // the first round only warms the caches
            p.seconds.push_back(took);
            p.peakKb = std::max(p.peakKb, p.engine ? t.peakKb : peak);
            p.gpgPeakKb = std::max(p.gpgPeakKb, t.gpgPeakKb);
        }
    setenv("PGPPATH", kept.c_str(), 1);
    unlink(b.out.c_str());
    const double base = median(programs[0].seconds);
    printf("encrypt 10 MB (%s) to a PGP 2.x key (median of %d, taking turns):\n", what, rounds);
    for (const Program& p : programs) {
        double m = median(p.seconds);
        printf("  %-36s %.3f s (%.2fx)", p.label.c_str(), m, m / base);
        if (p.engine)
            printf("   peak resident memory: engine %.1f MB, its gpg %.1f MB\n", p.peakKb / 1024.0,
                   p.gpgPeakKb / 1024.0);
        else
            printf("   peak resident memory %.1f MB\n", p.peakKb / 1024.0);
    }
}

void measurePgp2Encrypt(const std::string& dir, const std::vector<std::string>& engines,
                        int rounds) {
    Pgp2Bench b;
    if (makePgp2Home(dir, b).empty()) {
        printf("making the PGP 2.x key for the benchmark failed (see %s/pgp2.err)\n", dir.c_str());
        return;
    }
    measurePgp2File(dir, b, b.file, "random", engines, rounds);
    measurePgp2File(dir, b, b.text, "text", engines, rounds);
}

} // namespace

// 600 KB armoured into one-line parts, then read back from the parts beside
// each other and from one file holding them all, by each engine.
void measureParts(const std::string& dir, const std::vector<std::string>& engines) {
    const std::string parts = dir + "/parts";
    runQuiet({"rm", "-rf", parts}, "/dev/null", "");
    mkdir(parts.c_str(), 0700);
    std::string data(600 * 1024, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& c : data) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x);
    }
    std::ofstream(parts + "/data.bin", std::ios::binary) << data;
    for (const auto& engine : engines) {
        std::string err = parts + "/err";
        auto t0 = std::chrono::steady_clock::now();
        long peak = 0;
        runQuiet({engine, "-a", parts + "/data.bin", "-o", parts + "/data.asc", "+armorlines=1",
                  "+force", "+batchmode"},
                 err, "", &peak);
        double written = secondsSince(t0);
        int count = 0;
        {
            std::ofstream all(parts + "/all.txt", std::ios::binary);
            for (;; ++count) {
                std::ifstream part(parts + "/data.as" + std::to_string(count + 1),
                                   std::ios::binary);
                if (!part)
                    break;
                all << part.rdbuf();
            }
        }
        t0 = std::chrono::steady_clock::now();
        long besidePeak = 0;
        runQuiet({engine, parts + "/data.as1", "-o", parts + "/back1", "+force", "+batchmode"}, err,
                 "", &besidePeak);
        double beside = secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        long onePeak = 0;
        runQuiet({engine, parts + "/all.txt", "-o", parts + "/back2", "+force", "+batchmode"}, err,
                 "", &onePeak);
        double inOne = secondsSince(t0);
        printf("%s: %d parts written in %.2f s; read from the parts beside each other %.2f s "
               "(peak %ld kB), from one file %.2f s (peak %ld kB)\n",
               engine.c_str(), count, written, beside, besidePeak, inOne, onePeak);
        for (int n = 1; n <= count; ++n)
            unlink((parts + "/data.as" + std::to_string(n)).c_str());
    }
}

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp/pgp-bench";
    // Another build of the engine, measured beside this one.
    std::string against = argc > 2 ? argv[2] : "";
    if (!against.empty() && against[0] != '/') {
        char* full = realpath(against.c_str(), nullptr);
        against = full ? full : against;
        free(full);
    }
    mkdir(dir.c_str(), 0700);
    std::string home = dir + "/home";
    if (argc > 3 && std::string(argv[3]) == "pgp2") {
        std::vector<std::string> engines = {PGP_BINARY};
        if (!against.empty())
            engines.push_back(against);
        measurePgp2Encrypt(dir, engines, 11);
        return 0;
    }
    if (argc > 3 && std::string(argv[3]) == "parts") {
        mkdir(home.c_str(), 0700);
        setenv("PGPPATH", home.c_str(), 1);
        std::vector<std::string> engines = {PGP_BINARY};
        if (!against.empty())
            engines.push_back(against);
        measureParts(dir, engines);
        return 0;
    }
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
    measureListing(dir, home, 15, against);
    std::vector<DecryptRuns> programs = {{"plain gpg", ""}, {"engine", PGP_BINARY}};
    if (!against.empty())
        programs.push_back({"against", against});
    measureDecrypt(dir, home, {8, false, 15}, programs);
    measureDecrypt(dir, home, {8, true, 15}, programs);
    measureDecrypt(dir, home, {kBigMegabytes, false, kDecryptRounds}, programs);
    std::vector<std::string> engines = {PGP_BINARY};
    if (!against.empty())
        engines.push_back(against);
    measurePgp2Encrypt(dir, engines, 11);
    measureParts(dir, engines);
    runQuiet({"gpgconf", "--homedir", home + "/gnupg", "--kill", "gpg-agent"}, "/dev/null", "");
    return 0;
}
