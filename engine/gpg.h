// Runs gpg from an argument vector (never through a shell), with its status
// lines on a pipe of their own, an optional pass phrase on another pipe, and
// answers to its questions on --command-fd.
#pragma once

#include "engine/status.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

// Answers one GET_BOOL / GET_LINE / GET_HIDDEN question of gpg; nullopt
// closes the answer pipe, which makes gpg give up.
using PromptHandler =
    std::function<std::optional<std::string>(const StatusLine& question, const StatusLog& soFar)>;

struct GpgCall {
    std::vector<std::string> args; // gpg's options and operands
    bool batch = true;
    std::optional<std::string> passphrase; // handed over on --passphrase-fd
    PromptHandler onPrompt;                // enables --command-fd
    std::optional<std::string> input;      // fed to gpg's standard input
    bool captureOutput = false;            // keep gpg's standard output
    int outputFd = -1;                     // or pass this descriptor as its stdout
};

struct GpgResult {
    bool started = false; // false: gpg could not be run at all
    int exitStatus = 2;   // gpg's exit code (128+n for a signal)
    StatusLog log;
    std::string output; // standard output when captured
    std::string errors; // gpg's own messages, kept for diagnostics
};

class Gpg {
public:
    // `common` goes before every call's own arguments (home, key ring, trust).
    Gpg(std::string program, std::vector<std::string> common);

    GpgResult run(const GpgCall& call) const;

    // Microseconds spent waiting for gpg processes so far (for the benchmark).
    static long long childMicros();
    // Microseconds from start-up to the first exec of gpg, -1 if none yet.
    static long long firstExecMicros();
    // Microseconds since start-up.
    static long long elapsedMicros();

private:
    std::string program_;
    std::vector<std::string> common_;
};

// The environment gpg gets: ours without pass phrases or another GnuPG home.
std::vector<std::string> gpgEnvironment();

// "gpg (GnuPG) 2.2.40" or empty when gpg cannot be run.
std::string gpgVersionLine(const std::string& program);

} // namespace pgpengine
