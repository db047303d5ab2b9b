#include "engine/io/console.h"

#include "engine/io/secret.h"

#include <cctype>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace pgpengine {
namespace {

// Saved while echo is off, so that an interrupt can switch it back on.
int gHiddenFd = -1;
struct termios gSaved;

} // namespace

void restoreTerminal() {
    if (gHiddenFd >= 0)
        tcsetattr(gHiddenFd, TCSANOW, &gSaved);
    gHiddenFd = -1;
}

Console::Console(int inFd, FILE* out, bool batch)
    : in_(inFd), out_(out), batch_(batch), ownsIn_(inFd > 2) {}

Console::~Console() {
    if (ownsIn_)
        ::close(in_);
}

int Console::openInput(bool standardInputAllowed) {
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0)
        return fd;
    return standardInputAllowed ? 0 : -1;
}

bool Console::outputIsTerminal() const {
    return isatty(fileno(out_)) != 0;
}

void Console::say(const std::string& text) {
    fputs(text.c_str(), out_);
    fflush(out_);
}

// One byte at a time, so that nothing beyond the answer is consumed.
std::optional<std::string> Console::readLine() {
    if (in_ < 0)
        return std::nullopt;
    // Room from the start: a line that grows leaves copies of itself in
    // freed memory, and a pass phrase must leave none.
    std::string line;
    line.reserve(1024);
    char c;
    for (;;) {
        ssize_t n = ::read(in_, &c, 1);
        if (n <= 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(std::move(line));
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return line;
}

bool Console::confirm(const std::string& question, bool defaultYes) {
    if (batch_)
        return defaultYes;
    say(question);
    std::optional<std::string> answer = readLine();
    if (!answer || answer->empty())
        return defaultYes;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>((*answer)[0])));
    return c == 'y';
}

std::optional<std::string> Console::ask(const std::string& prompt) {
    if (batch_)
        return std::nullopt;
    say(prompt);
    return readLine();
}

std::optional<SecretText> Console::askHidden(const std::string& prompt) {
    if (batch_)
        return std::nullopt;
    guardSecrets();
    // Echo goes off before the prompt shows, so that nothing typed after the
    // prompt appears can be echoed; typed-ahead input is kept, not flushed.
    struct termios t;
    bool tty = tcgetattr(in_, &t) == 0;
    if (tty) {
        gSaved = t;
        gHiddenFd = in_;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        t.c_lflag |= ECHONL;
        tcsetattr(in_, TCSANOW, &t);
    }
    say(prompt);
    SecretLine line = in_ >= 0 ? readSecretLine(in_) : SecretLine{};
    // The rest of a line too long is not an answer to the next question.
    if (tty && line.kind == SecretLine::TooLong)
        tcflush(in_, TCIFLUSH);
    if (tty)
        restoreTerminal();
    else
        say("\n");
    if (line.kind == SecretLine::TooLong)
        say("\nError: a pass phrase may have at most " + std::to_string(kMaxPassphraseLength) +
            " characters.\n");
    if (line.kind != SecretLine::Line)
        return std::nullopt;
    return std::move(line.text);
}

} // namespace pgpengine
