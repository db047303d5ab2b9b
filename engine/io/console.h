// The user's side of the dialogue: PGP's messages and questions, answers
// read from the terminal (/dev/tty), or from standard input when there is no
// terminal, so that scripts and tests can answer as a user would.
#pragma once

#include "engine/io/secret.h"

#include <cstdio>
#include <optional>
#include <string>

namespace pgpengine {

class Console {
public:
    // Reads answers from `inFd`, writes to `out`; `batch` asks nothing.
    Console(int inFd, FILE* out, bool batch);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The terminal if there is one, else standard input when
    // `standardInputAllowed`, else nothing (every question takes its
    // default). Messages go to standard output unless the data itself goes
    // there.
    static int openInput(bool standardInputAllowed = true);

    bool batch() const { return batch_; }
    FILE* out() const { return out_; }
    bool outputIsTerminal() const;

    void say(const std::string& text);
    // A yes/no question; the default answer on Enter, end of input or batch.
    bool confirm(const std::string& question, bool defaultYes);
    // A line of text; nullopt at end of input or in batch mode.
    std::optional<std::string> ask(const std::string& prompt);
    // A line typed without echo (pass phrases), in locked memory; nullopt
    // also for a line longer than kMaxPassphraseLength, which is said.
    std::optional<SecretText> askHidden(const std::string& prompt);

private:
    std::optional<std::string> readLine();

    int in_;
    FILE* out_;
    bool batch_;
    bool ownsIn_;
};

// Puts the terminal's echo back if a hidden read was interrupted.
void restoreTerminal();

} // namespace pgpengine
