#include "engine/backend/diagnostics.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

namespace pgpengine {
namespace {

struct Translation {
    const char* gpgSays;  // the reason, or a line's whole text, as gpg writes it
    const char* sentence; // empty: told already by the command's own message
};

const char kDamagedArmor[] = "The transport armor is damaged.";

// gpg's reasons (libgpg-error's texts, and the lines that give none).
const Translation kTranslations[] = {
    {"Bad passphrase", ""},
    {"No secret key", ""},
    // GnuPG 1.4's spelling of the same.
    {"bad passphrase", ""},
    {"secret key not available", ""},
    {"Operation cancelled", ""},
    {"Bad signature", ""},
    {"No public key", "The public key needed is not on the key ring."},
    {"Unusable public key", "The public key cannot be used: it is expired, revoked or disabled."},
    {"Unusable secret key", "The secret key cannot be used: it is expired or revoked."},
    {"Wrong key usage", "The key may not be used for this."},
    {"Permission denied", "Permission denied."},
    {"No space left on device", "The disk is full."},
    {"Disk quota exceeded", "The disk quota is used up."},
    {"No such file or directory", "A file was not found."},
    {"Read-only file system", "The disk cannot be written."},
    {"Inappropriate ioctl for device", "There is no terminal to ask the pass phrase on."},
    {"Invalid packet", "The file is damaged."},
    {"invalid packet", "The file is damaged."},
    {"Checksum error", "The file is damaged."},
    {"Bad data", "The file is damaged."},
    {"End of file", "The file ends too early."},
    {"CRC error", kDamagedArmor},
    {"invalid radix64 character", kDamagedArmor},
    {"invalid armor", kDamagedArmor},
    {"no valid OpenPGP data found.", "No PGP data was found in the file."},
    {"Invalid user ID", "The user ID is not valid."},
    {"Not found", "Nothing matching was found."},
    {"File too large", "The file is too large for the disk."},
    // Said after the system's reason for the failed write, which tells more.
    {"iobuf_write failed", ""},
};

// The reasons of a write that failed, and the words gpg writes them with.
const char* const kWriteReasons[] = {"No space left on device", "Disk quota exceeded",
                                     "Read-only file system", "File too large",
                                     "iobuf_write failed"};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Only gpg's error lines: its notes about trust and the like would only
// confuse here.
bool isErrorLine(const std::string& line) {
    return line.find("failed") != std::string::npos || line.find("rror") != std::string::npos ||
           line.find("not found") != std::string::npos || line.find("invalid") != std::string::npos;
}

// What a line says went wrong: the text after its last ": " (the reason
// gpg appends), else the line itself.
std::string reasonOf(const std::string& text) {
    auto colon = text.rfind(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

std::optional<std::string> translate(const std::string& text) {
    std::string reason = reasonOf(text);
    for (const auto& t : kTranslations)
        if (reason == t.gpgSays || startsWith(text, t.gpgSays) || startsWith(reason, t.gpgSays))
            return std::string(t.sentence);
    return std::nullopt;
}

std::string fallback(const std::string& text) {
    std::string reason = reasonOf(text);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty())
        return "";
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    return "Error: " + reason + ".";
}

} // namespace

std::vector<std::string> failureSentences(const std::string& errors) {
    std::vector<std::string> sentences;
    size_t start = 0;
    while (start < errors.size()) {
        size_t nl = errors.find('\n', start);
        std::string line =
            errors.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? errors.size() : nl + 1;
        auto prefix = line.find(": ");
        if (prefix == std::string::npos || !startsWith(line, "gpg"))
            continue;
        std::string text = line.substr(prefix + 2);
        auto known = translate(text);
        if (!known && !isErrorLine(text))
            continue;
        std::string sentence = known ? *known : fallback(text);
        if (sentence.empty())
            continue;
        sentence += "\n";
        if (std::find(sentences.begin(), sentences.end(), sentence) == sentences.end())
            sentences.push_back(sentence);
    }
    return sentences;
}

bool mentionsWriteFailure(const std::string& errors) {
    if (errors.find("error writing") != std::string::npos ||
        errors.find("write error") != std::string::npos)
        return true;
    for (const char* reason : kWriteReasons)
        if (errors.find(reason) != std::string::npos)
            return true;
    return false;
}

std::string systemErrorSentence(int err) {
    std::string text = std::strerror(err != 0 ? err : EIO);
    auto known = translate(text);
    return known && !known->empty() ? *known : fallback(text);
}

bool mentionsDamagedArmor(const std::string& errors) {
    for (const auto& t : kTranslations)
        if (t.sentence == std::string(kDamagedArmor) && errors.find(t.gpgSays) != std::string::npos)
            return true;
    return false;
}

} // namespace pgpengine
