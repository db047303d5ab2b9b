// pgp: the PGP 2.x command line, with gpg doing the cryptography.
#include "engine/backend/gnupg1/backend.h"
#include "engine/backend/gnupg1/options.h"
#include "engine/backend/gnupg2/backend.h"
#include "engine/backend/gnupg2/home.h"
#include "engine/backend/process.h"
#include "engine/cli/cmdline.h"
#include "engine/cli/config.h"
#include "engine/cli/help.h"
#include "engine/cli/settings.h"
#include "engine/commands/homerings.h"
#include "engine/commands/dispatch.h"
#include "engine/commands/exitcodes.h"
#include "engine/io/console.h"
#include "engine/io/temporaries.h"
#include "engine/io/home.h"
#include "engine/io/passphrase.h"
#include "engine/io/path.h"

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace pgpengine;

namespace {

void onInterrupt(int) {
    restoreTerminal();
    removeTempFiles();
    _exit(kExitInterrupted);
}

// The peak resident memory of this program itself, in kB: VmHWM belongs to
// the program's own address space, where getrusage would also count what
// the process held before it became this program.
long ownPeakKb() {
    FILE* status = fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    if (status)
        fclose(status);
    return kb;
}

// For the benchmark and the tests: how much of the run was ours rather than
// gpg's, and the peak memory of the engine and of its largest gpg run.
void reportTiming() {
    if (!getenv("PGP_ENGINE_TIMING"))
        return;
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    fprintf(stderr,
            "engine-timing: first-exec-us=%lld total-us=%lld gpg-us=%lld peak-kb=%ld "
            "gpg-peak-kb=%ld\n",
            Gpg::firstExecMicros(), Gpg::elapsedMicros(), Gpg::childMicros(), ownPeakKb(),
            children.ru_maxrss);
}

void takeSignals() {
    signal(SIGINT, onInterrupt);
    signal(SIGQUIT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    signal(SIGHUP, onInterrupt);
    signal(SIGPIPE, SIG_IGN);
    // An ignored SIGCHLD, inherited from the caller, would have every child
    // reaped unseen: gpg's exit status lost and waits that never end.
    signal(SIGCHLD, SIG_DFL);
}

// The PGP home, or the exit code of why none can be used.
std::optional<PgpHome> openPgpHome(FILE* said, int& code) {
    std::string error;
    auto home = PgpHome::open(error);
    if (!home) {
        fputs(signOnLine().c_str(), stderr);
        fprintf(said, "\nError: %s\n", error.c_str());
        code = kExitGeneric;
        return std::nullopt;
    }
    // Whoever may write the home could plant rings, settings or GnuPG's
    // options (a gpg.conf with hidden recipients): nothing runs on it.
    std::string openHome = home->openToOthers();
    if (!openHome.empty()) {
        fputs(signOnLine().c_str(), stderr);
        fprintf(said,
                "\nError: the PGP home cannot be used: %s.\n"
                "Another user could choose its keys and settings. The home and its folders\n"
                "gnupg and gnupg1 must be yours, not links, and writable by you alone\n"
                "(chmod go-w).\n",
                openHome.c_str());
        code = kExitKeyCheck; // the key rings' home failed its check
        return std::nullopt;
    }
    return home;
}

// config.txt first, then the command line over it: the settings the command
// line did not give come from the file. What either could not honour is
// said. False when config.txt cannot be read.
bool configure(const PgpHome& home, CommandLine& line, FILE* said) {
    CommandLine configured;
    ConfigFile config;
    std::string error;
    if (!readConfigFile(home.dir(), currentDirectory(), configured, config, error)) {
        fputs(signOnLine().c_str(), stderr);
        fprintf(said, "\n%s\n", error.c_str());
        return false;
    }
    takeSettingsNotGiven(configured, line);
    if (line.verbose > 0)
        fputs(signOnLine().c_str(), stderr);
    for (const auto& note : configured.notes)
        fprintf(stderr, "%s: %s\n", config.name.c_str(), note.c_str());
    for (const auto& note : line.notes)
        fprintf(stderr, "pgp: %s\n", note.c_str());
    if (!config.skipped.empty())
        fprintf(stderr, "pgp: %s\n", config.skipped.c_str());
    if (line.verbose > 1 && !config.path.empty())
        fprintf(stderr, "Settings read from %s\n", config.path.c_str());
    return true;
}

// The command on a home ready to use, with GnuPG's two sides behind it.
int runOnHome(PgpHome& home, const Settings& settings, const std::string& gpgProgram,
              const std::string& gpg1Program) {
    std::string error;
    auto gnupgDir = prepareGnupgHome(home, error);
    if (!gnupgDir) {
        fprintf(settings.filter || settings.outputToStdout() ? stderr : stdout, "\nError: %s\n",
                error.c_str());
        return kExitGeneric;
    }

    // The pass phrases stay in this process only: not for gpg's environment
    // nor for a pager's.
    GivenPassphrases given = takeGivenPassphrases();

    // In filter mode standard input is the data and standard output the
    // result: the dialogue keeps to the terminal and standard error.
    Console console(Console::openInput(!settings.filter),
                    settings.filter || settings.outputToStdout() ? stderr : stdout, settings.batch);
    if (!given.problem.empty())
        console.say("\n" + given.problem + "\n");
    if (given.refused)
        return kExitBadArguments;
    Passphrases passphrases(console, std::move(given));
    Gnupg2Backend backend(gpgProgram, home, *gnupgDir, settings.trust, settings.style, passphrases);
    Gnupg1Backend pgp2(gpg1Program, gnupg1Dir(home), home.publicRing(), home.secretRing(),
                       settings.trust, settings.style, passphrases);
    pgp2.bringOverFormerRings();
    Session session{settings, console, home, passphrases, backend, pgp2};
    HomeRings rings(session);
    int code = runCommand(session);
    rings.publish();
    removeTempFiles(); // published ones are gone by their temporary names already
    fflush(stdout);
    reportTiming();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Every file made is private to the user, as PGP 2.x made them on Unix.
    umask(077);
    takeSignals();

    std::vector<std::string> words(argv + 1, argv + argc);
    ParseResult parsed = parseCommandLine(words);
    if (!parsed.ok) {
        printf("\n%s\nFor a usage summary, type:  pgp -h\n", parsed.error.c_str());
        return kExitBadArguments;
    }
    CommandLine& line = parsed.line;
    const std::string gpgProgram = "gpg";
    const std::string gpg1Program = "gpg1"; // for PGP 2.x keys
    if (line.help) {
        fputs(helpText().c_str(), stdout);
        // PGP 2.x's -h ends as a usage error does; --help is a request.
        return line.usage ? kExitBadArguments : kExitOk;
    }
    if (line.version) {
        fputs(versionText(gpgVersionLine(gpgProgram)).c_str(), stdout);
        return kExitOk;
    }
    // Until the run's console exists, errors go where it will put them: on
    // standard error when standard output carries the data, where an error
    // would pass for the output.
    const Settings asGiven = resolveSettings(line, isatty(0) != 0);
    FILE* said = asGiven.filter || asGiven.outputToStdout() ? stderr : stdout;
    int code = kExitOk;
    auto home = openPgpHome(said, code);
    if (!home)
        return code;
    if (!configure(*home, line, said))
        return kExitBadArguments;
    const Settings settings = resolveSettings(line, isatty(0) != 0);
    home->useRings(line.pubring, line.secring);

    if (!settings.filter && line.operands.empty() && !line.keyMode) {
        printf("\nFor a usage summary, type:  pgp -h\n");
        return kExitBadArguments;
    }
    if (!onPath(gpgProgram)) {
        fprintf(said,
                "\nError: GnuPG's program gpg was not found in PATH. Install the package gnupg.\n");
        return kExitGeneric;
    }
    return runOnHome(*home, settings, gpgProgram, gpg1Program);
}
