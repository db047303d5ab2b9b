#include "platform/commandline.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* name;
    std::vector<const char*> argv; // a null end mark is added
    bool fits;
    std::string line;
    std::vector<std::string> words;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineRule : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineRule, BuildsTheLineAndTheChildsWords) {
    const LineCase& c = GetParam();
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    std::string line = "left over";
    ASSERT_EQ(buildCommandLine(argv.data(), line), c.fits);
    EXPECT_EQ(line, c.line);
    if (c.fits) {
        EXPECT_EQ(splitCommandLine(line), c.words);
    }
}

const std::string s125(125, 'x');
const std::string s126(126, 'x');

INSTANTIATE_TEST_SUITE_P(
    Vectors, CommandLineRule,
    ::testing::Values(
        LineCase{"GenKeyWithForce", {"", "-kg", "+FORCE"}, true, " -kg +FORCE", {"-kg", "+FORCE"}},
        LineCase{"BothSwitches",
                 {"", "-kg", "+BATCHMODE", "+FORCE"},
                 true,
                 " -kg +BATCHMODE +FORCE",
                 {"-kg", "+BATCHMODE", "+FORCE"}},
        LineCase{"EmptyEntryEndsTheList",
                 {"", "-kvv ", "", "pubring.pgp", "+FORCE"},
                 true,
                 " -kvv ",
                 {"-kvv"}},
        LineCase{"UserIdWithABlankGivesSeparateWords",
                 {"", "-s", "file.txt", "-u John Smith"},
                 true,
                 " -s file.txt -u John Smith",
                 {"-s", "file.txt", "-u", "John", "Smith"}},
        LineCase{"QuotesGroupAndAreDropped",
                 {"", "-u \"John Smith\"", "a\"b c\"d"},
                 true,
                 " -u \"John Smith\" a\"b c\"d",
                 {"-u", "John Smith", "ab cd"}},
        LineCase{"OpenQuoteRunsToTheEnd", {"", "\"a  b"}, true, " \"a  b", {"a  b"}},
        LineCase{"EmptyQuotesAreAnEmptyWord", {"", "\"\"", "x"}, true, " \"\" x", {"", "x"}},
        LineCase{"TabsSeparateLikeBlanks", {"", "a\tb", " c "}, true, " a\tb  c ", {"a", "b", "c"}},
        LineCase{"OnlyTheProgramSlot", {""}, true, "", {}},
        LineCase{"EntryZeroIsNeverPassed", {"prog", "-kg"}, true, " -kg", {"-kg"}},
        LineCase{"Exactly126Characters", {"", s125.c_str()}, true, " " + s125, {s125}},
        LineCase{"127CharactersDoNotFit", {"", s126.c_str()}, false, "", {}},
        LineCase{"TooLongOnlyAfterTheEndMarkIsFine",
                 {"", "-kg", "", s126.c_str()},
                 true,
                 " -kg",
                 {"-kg"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(CommandLineRule, NullVectorGivesAnEmptyLine) {
    std::string line = "x";
    EXPECT_TRUE(buildCommandLine(nullptr, line));
    EXPECT_EQ(line, "");
    const char* none[] = {nullptr};
    EXPECT_TRUE(buildCommandLine(none, line));
    EXPECT_EQ(line, "");
}

TEST(CommandLineSplit, BlankOnlyLinesGiveNoWords) {
    EXPECT_TRUE(splitCommandLine("").empty());
    EXPECT_TRUE(splitCommandLine(" \t  ").empty());
}

} // namespace
