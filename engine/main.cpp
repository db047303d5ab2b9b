// pgp: the PGP 2.x command line, with gpg doing the cryptography.
#include "engine/cmdline.h"
#include "engine/commands.h"
#include "engine/console.h"
#include "engine/exitcodes.h"
#include "engine/files.h"
#include "engine/help.h"
#include "engine/home.h"
#include "engine/passphrase.h"
#include "engine/session.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

using namespace pgpengine;

namespace {

void onInterrupt(int) {
    restoreTerminal();
    removeTempFiles();
    _exit(kExitInterrupted);
}

bool gpgInstalled(const std::string& program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// For the benchmark: how much of the run was ours rather than gpg's.
void reportTiming() {
    if (!getenv("PGP_ENGINE_TIMING"))
        return;
    fprintf(stderr, "engine-timing: first-exec-us=%lld total-us=%lld gpg-us=%lld\n",
            Gpg::firstExecMicros(), Gpg::elapsedMicros(), Gpg::childMicros());
}

bool readConfig(const std::string& homeDir, CommandLine& into, std::string& error) {
    for (const char* name : {"/.pgprc", "/config.txt"}) {
        FILE* f = fopen((homeDir + name).c_str(), "rb");
        if (!f)
            continue;
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
        return applyConfigFile(text, into, error);
    }
    return true;
}

int dispatch(Session& s) {
    const CommandLine& c = s.cmd;
    if (c.keyMode)
        return runKeys(s);
    if (c.has('e'))
        return runEncrypt(s);
    if (c.has('c'))
        return runConventional(s);
    if (c.has('s'))
        return runSign(s);
    bool reading = c.has('p') || c.has('m') || c.has('d') || c.has('b');
    if (c.has('a') && !reading)
        return runConvert(s);
    if (c.has('w') && !reading)
        return runWipe(s);
    return runDecrypt(s);
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    signal(SIGHUP, onInterrupt);
    signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> words(argv + 1, argv + argc);
    ParseResult parsed = parseCommandLine(words);
    if (!parsed.ok) {
        printf("\n%s\nFor a usage summary, type:  pgp -h\n", parsed.error.c_str());
        return kExitBadArguments;
    }
    const CommandLine& cmd = parsed.line;
    const std::string gpgProgram = "gpg";
    if (cmd.help) {
        fputs(helpText().c_str(), stdout);
        return kExitOk;
    }
    if (cmd.version) {
        fputs(versionText(gpgVersionLine(gpgProgram)).c_str(), stdout);
        return kExitOk;
    }
    fputs(signOnLine().c_str(), stderr);
    if (cmd.operands.empty() && !cmd.keyMode) {
        printf("\nFor a usage summary, type:  pgp -h\n");
        return kExitBadArguments;
    }
    if (!gpgInstalled(gpgProgram)) {
        printf("\nError: GnuPG's program gpg was not found in PATH. Install the package gnupg.\n");
        return kExitGeneric;
    }

    std::string error;
    auto home = PgpHome::open(error);
    if (!home) {
        printf("\nError: %s\n", error.c_str());
        return kExitGeneric;
    }
    // config.txt first, then the command line over it.
    CommandLine configured;
    if (!readConfig(home->dir(), configured, error)) {
        printf("\n%s\n", error.c_str());
        return kExitBadArguments;
    }
    parsed = parseCommandLine(words, configured);

    // The pass phrase stays in this process only: not for gpg's environment
    // nor for a pager's.
    std::optional<std::string> pgppass;
    if (const char* p = getenv("PGPPASS"))
        pgppass = p;
    unsetenv("PGPPASS");

    bool dataOnStdout = cmd.output && *cmd.output == "-";
    Console console(Console::openInput(), dataOnStdout ? stderr : stdout, cmd.batch);
    Passphrases passphrases(console, pgppass);
    Session session{cmd, console, *home, passphrases, gpgProgram};
    int code = dispatch(session);
    removeTempFiles(); // published ones are gone by their temporary names already
    fflush(stdout);
    reportTiming();
    return code;
}
