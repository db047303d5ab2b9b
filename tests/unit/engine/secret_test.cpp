// Pass phrases in memory: locked pages of their own, and lines read to a limit.
#include "engine/io/secret.h"
#include "tests/unit/platform/lockedmemory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace pgpengine;

namespace {

// A descriptor holding `bytes`, and how far it has been read.
struct MemoryFile {
    // Writing leaves the offset at the end, so it goes back to 0 for the reader.
    explicit MemoryFile(const std::string& bytes) : fd(memfd_create("line", 0)) {
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lseek(fd, 0, SEEK_SET);
    }
    ~MemoryFile() { close(fd); }
    // A seek by 0 from the current place moves nothing and tells the offset. Bytes taken past the
    // line end would show here; on a pipe they would be lost to whoever reads next.
    off_t consumed() const { return lseek(fd, 0, SEEK_CUR); }
    int fd;
};

} // namespace

TEST(SecretText, EveryCopyHasLockedPagesOfItsOwnAndAMoveTakesThemOver) {
    SecretText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.data(), "");

    SecretText phrase("words");
    EXPECT_EQ(phrase.view(), "words");
    EXPECT_TRUE(phrase.locked());
    const char* pages = phrase.data();
    SecretText copy = phrase;
    EXPECT_EQ(copy, phrase);
    EXPECT_NE(copy.data(), pages);
    SecretText moved = std::move(phrase);
    EXPECT_EQ(moved.data(), pages); // the same pages: no bytes left behind
    // A move has to leave its source empty and still usable.
    EXPECT_TRUE(phrase.empty());

    // The pages stay where they are up to the limit, then it is full.
    SecretText full;
    for (std::size_t i = 0; i < kMaxPassphraseLength; ++i)
        ASSERT_TRUE(full.push_back('x'));
    const char* before = full.data();
    EXPECT_FALSE(full.push_back('y'));
    EXPECT_EQ(full.size(), kMaxPassphraseLength);
    EXPECT_EQ(full.data(), before);
    // The constructor cuts an overlong text to the limit, where push_back returns false.
    EXPECT_EQ(SecretText(std::string(kMaxPassphraseLength + 9, 'z')).size(), kMaxPassphraseLength);

    // The skip ends the test here, so the checks that need no count of locked memory stand above
    // it.
    if (memoryLocksAreIgnored())
        GTEST_SKIP() << "mlock locks nothing in this build (a sanitizer's runtime ignores it)";
    // The locked pages show in the process's own count while held.
    long held = lockedKilobytes(getpid());
    // copy, moved and full still hold their text, so at least one page must be counted.
    EXPECT_GE(held, getpagesize() / 1024);
    full.clear();
    EXPECT_TRUE(full.empty());
    // clear() gives the page back and does not just empty it: with 4096-byte pages the count falls
    // by 4.
    EXPECT_EQ(lockedKilobytes(getpid()), held - getpagesize() / 1024);
}

TEST(SecretLine, ReadsOneLineToTheLimitAndNothingBeyond) {
    const std::string longest(kMaxPassphraseLength, 'p');
    struct Case {
        const char* name;
        std::string bytes;
        SecretLine::Kind kind;
        std::string text;
        off_t consumed; // how much of the descriptor it took
    };
    const off_t limit = static_cast<off_t>(kMaxPassphraseLength);
    // Only one CR before the LF is dropped. Just past the limit a CR settles nothing yet, so one
    // more byte is read: an LF ends a longest line, a q makes it too long, both at limit + 2. A q
    // or z in that place decides at once, at limit + 1.
    for (const Case& c : {
             Case{"nothing", "", SecretLine::Nothing, "", 0},
             Case{"an empty line", "\nrest", SecretLine::Line, "", 1},
             Case{"a line, then data", "words\nrest", SecretLine::Line, "words", 6},
             Case{"CR LF", "words\r\nrest", SecretLine::Line, "words", 7},
             Case{"a CR inside", "wo\rrds\n", SecretLine::Line, "wo\rrds", 7},
             Case{"two CRs", "words\r\r\n", SecretLine::Line, "words\r", 8},
             Case{"no line end", "words", SecretLine::Line, "words", 5},
             Case{"the longest", longest + "\nrest", SecretLine::Line, longest, limit + 1},
             Case{"the longest, CR LF", longest + "\r\n", SecretLine::Line, longest, limit + 2},
             Case{"one more", longest + "q\nrest", SecretLine::TooLong, "", limit + 1},
             Case{"one more CR", longest + "\rq\n", SecretLine::TooLong, "", limit + 2},
             Case{"far too long", std::string(100000, 'z'), SecretLine::TooLong, "", limit + 1},
         }) {
        SCOPED_TRACE(c.name);
        MemoryFile file(c.bytes);
        SecretLine line = readSecretLine(file.fd);
        EXPECT_EQ(line.kind, c.kind);
        // A line that is too long gives no text, not its first part.
        EXPECT_EQ(line.text.view(), c.text);
        EXPECT_EQ(file.consumed(), c.consumed);
    }
}
