#include "engine/io/passphrase.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pgpengine {
namespace {

// The descriptor PGPPASSFD names: a plain decimal number.
std::optional<int> descriptorNumber(const char* text) {
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < 0 || n > 65535)
        return std::nullopt;
    return static_cast<int>(n);
}

std::string tooLongProblem(const std::string& source) {
    return source + " holds more than " + std::to_string(kMaxPassphraseLength) +
           " characters, more than a pass phrase may have: nothing was done.";
}

} // namespace

GivenPassphrases takeGivenPassphrases() {
    GivenPassphrases given;
    if (const char* fdText = getenv("PGPPASSFD")) {
        const std::string name = std::string("PGPPASSFD=") + fdText;
        auto fd = descriptorNumber(fdText);
        SecretLine line;
        if (fd) {
            line = readSecretLine(*fd);
            // What follows the line is not for the programs we start.
            if (*fd > 2)
                fcntl(*fd, F_SETFD, FD_CLOEXEC);
        }
        if (line.kind == SecretLine::Line)
            given.fromDescriptor = std::move(line.text);
        else if (line.kind == SecretLine::TooLong) {
            given.problem = tooLongProblem(name + ": the first line of that descriptor");
            given.refused = true;
        } else
            given.problem = name + ": no pass phrase could be read from that descriptor.";
    }
    bool tooLong = false;
    given.fromEnvironment = takeFromEnvironment("PGPPASS", &tooLong);
    if (tooLong) {
        wipe(given.fromEnvironment);
        if (!given.refused)
            given.problem = tooLongProblem("PGPPASS");
        given.refused = true;
    }
    unsetenv("PGPPASSFD");
    return given;
}

Passphrases::Passphrases(Console& console, GivenPassphrases&& given)
    : console_(console), given_(std::move(given)) {}

Passphrases::~Passphrases() = default;

const std::optional<SecretText>& Passphrases::givenForSecretKey() const {
    return given_.fromDescriptor ? given_.fromDescriptor : given_.fromEnvironment;
}

int Passphrases::maxTries() const {
    int typed = console_.batch() ? 0 : 3;
    bool given = givenForSecretKey().has_value();
    return typed + (given ? 1 : 0) + (typed == 0 && !given ? 1 : 0);
}

std::optional<SecretText> Passphrases::answer(const PassphraseRequest& request) {
    const std::string& userId = request.userId;
    if (request.conventional)
        return askConventional();
    if (givenForSecretKey() && try_ == 0)
        return givenForSecretKey();
    if (reuse_ && typed_ && try_ == 0)
        return typed_;
    if (console_.batch())
        return std::nullopt;
    std::string intro = "\nYou need a pass phrase to unlock your RSA secret key.\n";
    if (!userId.empty())
        intro += "Key for user ID \"" + userId + "\"\n";
    console_.say(intro);
    auto typed = console_.askHidden("\nEnter pass phrase: ");
    if (reuse_)
        typed_ = typed;
    return typed;
}

void Passphrases::rejected() {
    ++rejections_;
    console_.say(kBadPassphraseMessage);
}

std::optional<SecretText> Passphrases::askConventional() {
    if (given_.fromDescriptor && try_ == 0)
        return given_.fromDescriptor;
    if (console_.batch())
        return std::nullopt;
    console_.say("\nYou need a pass phrase to decrypt this file.\n");
    return console_.askHidden("Enter pass phrase: ");
}

std::optional<SecretText> Passphrases::forConventionalEncryption(const std::string& intro) {
    if (given_.fromDescriptor)
        return given_.fromDescriptor;
    return askNew(intro);
}

std::optional<SecretText> Passphrases::askNew(const std::string& intro) {
    if (console_.batch())
        return std::nullopt;
    console_.say(intro);
    for (int i = 0; i < 3; ++i) {
        auto first = console_.askHidden("\nEnter pass phrase: ");
        if (!first)
            return std::nullopt;
        auto second = console_.askHidden("Enter same pass phrase again: ");
        bool typed = second.has_value();
        bool same = typed && *first == *second;
        wipe(second);
        if (same)
            return first;
        wipe(first);
        if (!typed)
            return std::nullopt;
        console_.say("\n\aError: Pass phrases were different.  Try again.");
    }
    return std::nullopt;
}

} // namespace pgpengine
