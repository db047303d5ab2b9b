// Pass phrases in memory: every copy lives in pages of its own that are
// locked (never swapped out), left out of core dumps and overwritten when
// released; while one is held the process cannot be dumped (no core file, no
// other process of the user reading its memory).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pgpengine {

// The longest pass phrase taken, in bytes: the longest GnuPG 2.2's agent
// takes, which unlocks every secret key and decrypts every conventionally
// encrypted file. A longer one would still encrypt (-c hands it to gpg
// directly), making a file that could never be decrypted again.
inline constexpr std::size_t kMaxPassphraseLength = 255;

// A pass phrase (or anything written where one may go) in locked memory of a
// fixed size (a page: the few copies a run holds at once fit the smallest
// RLIMIT_MEMLOCK, 64 KB), so that it never moves: a copy gets pages of its own, a move
// takes them over. The pages are mapped on the first byte written. Where the
// system refuses to lock them (RLIMIT_MEMLOCK), standard error says so once
// and the text is kept anyway.
class SecretText {
public:
    SecretText() = default;
    // Takes at most kMaxPassphraseLength bytes of `text`.
    SecretText(std::string_view text); // NOLINT: answers are written as plain strings
    SecretText(const char* text) : SecretText(std::string_view(text)) {}
    SecretText(const std::string& text) : SecretText(std::string_view(text)) {}
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText(); // wiped, unlocked and unmapped

    // Adds one byte; false, leaving the text as it was, when it is full.
    bool push_back(char c);
    void pop_back();
    // Wipes the text and gives its pages back.
    void clear();

    const char* data() const { return pages_ ? pages_ : ""; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char back() const { return pages_[size_ - 1]; }
    std::string_view view() const { return {data(), size_}; }
    bool operator==(const SecretText& other) const { return view() == other.view(); }
    // Whether the pages holding the text are locked (true while empty).
    bool locked() const { return !pages_ || locked_; }

private:
    bool map();

    char* pages_ = nullptr;
    std::size_t size_ = 0;
    bool locked_ = false;
};

// The first line of a descriptor, read a byte at a time so that nothing
// after its line end is consumed, and never more than one byte beyond
// kMaxPassphraseLength (and a carriage return before the line end).
struct SecretLine {
    enum Kind { Line, Nothing, TooLong } kind = Nothing;
    SecretText text; // the line without its end, for Line
};
SecretLine readSecretLine(int fd);

void wipe(SecretText& text);
void wipe(std::optional<SecretText>& text);

// Overwrites the whole buffer of `text` (its capacity, not only its length),
// then empties it.
void wipe(std::string& text);
void wipe(std::optional<std::string>& text);

// From now on the process may not be dumped: called before a pass phrase
// enters memory.
void guardSecrets();

// Takes the variable `name` out of the environment, its value overwritten
// where the process was started with it (which /proc/PID/environ shows);
// returns the value, nullopt when it was not set.
// A value longer than kMaxPassphraseLength is cut there; `tooLong` says so.
std::optional<SecretText> takeFromEnvironment(const char* name, bool* tooLong = nullptr);

} // namespace pgpengine
