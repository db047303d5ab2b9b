// The process runner: runs gpg from an argument vector (never through a
// shell), with its status lines on a pipe of their own, an optional pass
// phrase on another pipe, answers to its questions on a third, and its
// standard input fed while its output is read. Which options name those pipes
// is the backend's dialect.
#pragma once

#include "engine/backend/status.h"
#include "engine/io/secret.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

// Answers one GET_BOOL / GET_LINE / GET_HIDDEN question of gpg; nullopt
// closes the answer pipe, which makes gpg give up. Any answer may be a pass
// phrase, so every one is held as a SecretText.
using PromptHandler =
    std::function<std::optional<SecretText>(const StatusLine& question, const StatusLog& soFar)>;

// Bytes the engine makes as gpg reads them (a message put together on the
// way), a block at a time: `read` fills up to `size` bytes of `buffer` and
// gives how many, 0 at the end. A source that cannot go on ends early and
// keeps the reason itself.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual size_t read(char* buffer, size_t size) = 0;
};

struct GpgCall {
    std::vector<std::string> args; // gpg's options and operands
    bool batch = true;
    std::optional<SecretText> passphrase; // handed over on --passphrase-fd
    PromptHandler onPrompt;               // enables --command-fd
    std::optional<std::string> input;     // fed to gpg's standard input
    InputSource* source = nullptr;        // or this, read as gpg takes it
    bool captureOutput = false;           // keep gpg's standard output
    int outputFd = -1;                    // or pass this descriptor as its stdout
    // The command has judged the keys itself (PGP asks about an uncertified
    // one): gpg takes every key as valid instead of applying PGP's web of
    // trust.
    bool everyKeyValid = false;
};

struct GpgResult {
    bool started = false; // false: gpg could not be run at all
    int runError = 0;     // then why, when the system said (errno of exec)
    int exitStatus = 2;   // gpg's exit code (128+n for a signal)
    StatusLog log;
    std::string output; // standard output when captured
    std::string errors; // gpg's own messages, kept for diagnostics
};

// Whether gpg was ended by a signal (killed) rather than exiting.
inline bool gpgEndedBySignal(const GpgResult& r) {
    return r.started && r.exitStatus >= 128;
}

// The descriptors the child finds its pipes on (-1: not opened for this call).
struct ChildPipes {
    int status = -1;
    int passphrase = -1;
    int command = -1;
};

// The options that go before a call's own arguments: the home, the ring and
// how the pipes are named, in the dialect of one GnuPG version.
using Preamble = std::function<std::vector<std::string>(const GpgCall& call, const ChildPipes&)>;

class Gpg {
public:
    // `showMessages`: gpg's own messages are copied to our standard error
    // after each call, for diagnosis.
    Gpg(std::string program, Preamble preamble, bool showMessages = false);

    GpgResult run(const GpgCall& call) const;

    // Microseconds spent waiting for gpg processes so far (for the benchmark).
    static long long childMicros();
    // Microseconds from start-up to the first exec of gpg, -1 if none yet.
    static long long firstExecMicros();
    // Microseconds since start-up.
    static long long elapsedMicros();

private:
    std::string program_;
    Preamble preamble_;
    bool showMessages_ = false;
};

// Whether the call reads an input that streamed to an earlier run and
// cannot be read again (another try with another pass phrase cannot be).
bool inputHandedOver(const GpgCall& call);

// The environment gpg gets: ours without pass phrases or another GnuPG home.
std::vector<std::string> gpgEnvironment();

// "gpg (GnuPG) 2.2.40" or empty when gpg cannot be run.
std::string gpgVersionLine(const std::string& program);

// PGP_ENGINE_TRACE=FILE appends each argument vector run to FILE, one line a
// call, every argument in single quotes (for comparing runs; pass phrases
// travel on pipes and never appear).
void traceArgv(const std::vector<std::string>& argv);

} // namespace pgpengine
