// The gap buffer and the file name rules.
#include "tv/editorbuffer.h"
#include "tv/editorpaths.h"
#include <gtest/gtest.h>

namespace {
// A buffer holding text with its gap at gapAt, so that every search has to
// cross the gap somewhere.
TEditorBuffer withGapAt(const std::string& text, unsigned gapAt) {
    TEditorBuffer b(256);
    b.assign(text);
    b.insert(gapAt, "x");
    b.erase(gapAt, 1);
    return b;
}
} // namespace

TEST(EditorBuffer, EditsAcrossTheGapKeepTheText) {
    TEditorBuffer b(32);
    ASSERT_TRUE(b.insert(0, "hello world"));
    ASSERT_TRUE(b.insert(5, ","));  // the gap moves back
    ASSERT_TRUE(b.insert(12, "!")); // and forwards
    EXPECT_EQ(b.text(), "hello, world!");
    b.erase(0, 7);
    EXPECT_EQ(b.text(), "world!");
    EXPECT_EQ(b.text(2, 100), "rld!");
    EXPECT_EQ(std::string(b.firstPart()) + std::string(b.secondPart()), "world!");
    EXPECT_EQ(b.at(5), '!');
}

TEST(EditorBuffer, RefusesWhatDoesNotFitAndChangesNothing) {
    TEditorBuffer b(8);
    ASSERT_TRUE(b.insert(0, "12345678"));
    EXPECT_FALSE(b.insert(3, "x"));
    EXPECT_EQ(b.text(), "12345678");
    EXPECT_FALSE(b.assign("123456789"));
    EXPECT_EQ(b.text(), "12345678");
    b.erase(0, 1);
    EXPECT_TRUE(b.insert(7, "9"));
    EXPECT_EQ(b.text(), "23456789");
}

TEST(EditorBuffer, LinesEndInLfOrCrLfAndALoneCrIsText) {
    const std::string text = "ab\r\ncd\ne\rf\nlast";
    for (unsigned gap : {0u, 3u, 5u, 9u, unsigned(text.size())}) {
        SCOPED_TRACE(gap);
        TEditorBuffer b = withGapAt(text, gap);
        EXPECT_EQ(b.lineEnd(0), 2u);  // at the CR of CR LF
        EXPECT_EQ(b.nextLine(0), 4u); // after the LF
        EXPECT_EQ(b.lineStart(5), 4u);
        EXPECT_EQ(b.lineEnd(7), 10u); // the lone CR stays in the line
        EXPECT_EQ(b.lineStart(10), 7u);
        EXPECT_EQ(b.prevLine(11), 7u);
        EXPECT_EQ(b.prevLine(2), 0u);
        EXPECT_EQ(b.lineEnd(11), 15u);
        EXPECT_EQ(b.nextLine(11), 15u);
        EXPECT_EQ(b.countLines(0, 15), 3u);
        EXPECT_EQ(b.countLines(4, 7), 1u);
    }
}

TEST(EditorBuffer, CharactersAreUtf8SequencesInvalidBytesOrCrLf) {
    // "é" is 2 bytes, "€" 3, "😀" 4, then an invalid byte, then CR LF.
    const std::string text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\r\nz";
    TEditorBuffer b = withGapAt(text, 4);
    std::vector<unsigned> forward;
    for (unsigned p = 0; p < b.length(); p = b.nextChar(p))
        forward.push_back(p);
    EXPECT_EQ(forward, (std::vector<unsigned>{0, 2, 5, 9, 10, 12}));
    std::vector<unsigned> backward;
    for (unsigned p = b.length(); p > 0;) {
        p = b.prevChar(p);
        backward.insert(backward.begin(), p);
    }
    EXPECT_EQ(backward, forward);
    unsigned len;
    EXPECT_EQ(b.charAt(5, len), U'😀');
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(b.charAt(10, len), U'\n');
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(b.snap(11), 10u); // never between CR and LF
}

TEST(EditorPaths, BackupNamesReplaceTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/notes.txt", "/d/notes.BAK"},     {"/d/.profile", "/d/.profile.BAK"},
        {"/d/README", "/d/README.BAK"},       {"/d/a.b.c", "/d/a.b.BAK"},
        {"/d.x/name", "/d.x/name.BAK"},       {"/d/trailing.", "/d/trailing.BAK"},
        {"/d/..hidden.x", "/d/..hidden.BAK"},
    };
    for (auto [path, backup] : cases)
        EXPECT_EQ(backupFileName(path), backup) << path;
}

TEST(EditorPaths, NamesExpandToFullPaths) {
    setenv("HOME", "/home/u", 1);
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "/base/dir/a.txt"},
        {"../x", "/base/x"},
        {"./y/", "/base/dir/y"},
        {"/abs//p/./q", "/abs/p/q"},
        {"/..", "/"},
        {"~/f", "/home/u/f"},
        {"~", "/home/u"},
        {"sub/../../../..", "/"},
    };
    for (auto [name, full] : cases)
        EXPECT_EQ(fexpand(name, "/base/dir"), full) << name;
    EXPECT_EQ(dirName("/a/b"), "/a");
    EXPECT_EQ(dirName("/a"), "/");
    EXPECT_EQ(baseName("/a/b.c"), "b.c");
}

TEST(EditorPaths, WildcardsMatchLikeDosForStarDotStar) {
    EXPECT_TRUE(matchesWildcard("*.*", "README"));
    EXPECT_TRUE(matchesWildcard("*.*", "a.txt"));
    EXPECT_TRUE(matchesWildcard("*.txt", "a.txt"));
    EXPECT_FALSE(matchesWildcard("*.txt", "a.asc"));
    EXPECT_TRUE(matchesWildcard("?.asc", "b.asc"));
    EXPECT_TRUE(isWild("*.c"));
    EXPECT_TRUE(isWild("x[ab]"));
    EXPECT_FALSE(isWild("plain.txt"));
}
