#include "engine/cli/cmdline.h"
#include "engine/cli/config.h"
#include "engine/cli/settings.h"

#include <functional>
#include <gtest/gtest.h>

using namespace pgpengine;

namespace {

ParseResult parse(std::vector<std::string> words) {
    return parseCommandLine(words);
}

struct LineCase {
    std::vector<std::string> words;
    std::string letters;
    char keyCommand;
    std::vector<std::string> operands;
    std::string userId; // "" = none
    std::string output; // "" = none
};

class CommandLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTable, ParsesAsPgp2Did) {
    const LineCase& c = GetParam();
    ParseResult r = parse(c.words);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.line.letters, c.letters);
    EXPECT_EQ(r.line.keyCommand, c.keyCommand);
    EXPECT_EQ(r.line.operands, c.operands);
    EXPECT_EQ(r.line.userId.value_or(""), c.userId);
    EXPECT_EQ(r.line.output.value_or(""), c.output);
}

// The lines the shell composes, after the splitter has made words of them.
INSTANTIATE_TEST_SUITE_P(
    ShellLines, CommandLineTable,
    ::testing::Values(
        LineCase{{"-eawtm", "f.txt", "bob"}, "eawtm", 0, {"f.txt", "bob"}, "", ""},
        LineCase{{"-es", "f.txt", "bob", "-u", "alice"}, "es", 0, {"f.txt", "bob"}, "alice", ""},
        LineCase{{"-esbwm", "f", "Bob", "Smith", "-u", "Al"},
                 "esbwm",
                 0,
                 {"f", "Bob", "Smith"},
                 "Al",
                 ""},
        LineCase{{"-c", "f.txt"}, "c", 0, {"f.txt"}, "", ""},
        LineCase{{"f.pgp", "-o", "out.txt", "+FORCE"}, "", 0, {"f.pgp"}, "", "out.txt"},
        LineCase{{"-pmd", "f.pgp"}, "pmd", 0, {"f.pgp"}, "", ""},
        LineCase{{"-sba", "f", "-u", "alice"}, "sba", 0, {"f"}, "alice", ""},
        LineCase{{"-kvv", "alice", "pubring.pgp"}, "", 'V', {"alice", "pubring.pgp"}, "", ""},
        LineCase{{"-kvc", "alice", "secring.pgp"}, "c", 'v', {"alice", "secring.pgp"}, "", ""},
        LineCase{{"-krs", "alice", "pubring.pgp"}, "s", 'r', {"alice", "pubring.pgp"}, "", ""},
        LineCase{{"-kxa", "alice", "ALICE.ASC", "pubring.pgp"},
                 "a",
                 'x',
                 {"alice", "ALICE.ASC", "pubring.pgp"},
                 "",
                 ""},
        LineCase{{"-kg", "+FORCE"}, "", 'g', {}, "", ""},
        LineCase{{"-ks", "bob", "-u", "alice"}, "", 's', {"bob"}, "alice", ""},
        // Case-insensitive letters, any order, options after files.
        LineCase{{"f.txt", "-EA", "bob", "-U", "me"}, "ea", 0, {"f.txt", "bob"}, "me", ""},
        LineCase{{"-k", "-v", "x"}, "", 'v', {"x"}, "", ""},
        // -o takes the next word even when it looks like an option.
        LineCase{{"f.pgp", "-o", "-rf"}, "", 0, {"f.pgp"}, "", "-rf"},
        LineCase{{"-ualice", "-s", "f"}, "s", 0, {"f"}, "alice", ""},
        LineCase{{"--", "-e"}, "", 0, {"-e"}, "", ""}));

TEST(CommandLine, PlusOptionsByUniquePrefixAndValue) {
    ParseResult r = parse({"-e", "+batch", "+f=on", "x"});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.line.batch);
    EXPECT_TRUE(r.line.force);
    r = parse({"+BATCHMODE=OFF", "+FoRcE", "x"});
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.line.batch);
    EXPECT_TRUE(r.line.force);
    r = parse({"+armor=on", "+textmode", "+myname=alice", "x"});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.line.armor());
    EXPECT_TRUE(r.line.textMode());
    EXPECT_EQ(r.line.myName.value_or(""), "alice");
}

TEST(CommandLine, RejectsWhatPgpRejected) {
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"-q", "f"},           // unknown letter
             {"+b", "f"},           // ambiguous: BAKRING, BATCHMODE
             {"+nosuch", "f"},      // unknown keyword
             {"+force=maybe", "f"}, // not on/off
             {"-u"},                // -u without its word
             {"-z", "secret", "f"}, // pass phrase on the command line
         }) {
        ParseResult r = parse(words);
        EXPECT_FALSE(r.ok) << words[0];
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(CommandLine, FilterModeByLetterOrByAPipe) {
    struct Case {
        std::vector<std::string> words;
        bool terminal; // standard input is a terminal
        bool filter;
        size_t recipientsFrom;
    };
    for (const Case& c : std::vector<Case>{
             {{"-feat", "bob"}, true, true, 0},
             {{"-f"}, true, true, 0},
             {{"-kxaf", "bob"}, true, true, 0},
             {{}, false, true, 0},              // cat msg.asc | pgp
             {{"-o", "-"}, false, true, 0},     // ... | pgp -o -
             {{"-ea", "bob"}, false, false, 1}, // bob is the file
             {{"-kv"}, false, false, 1},        // key commands read their answers
             {{"-e", "f", "bob"}, true, false, 1},
         }) {
        Settings s = resolveSettings(parse(c.words).line, c.terminal);
        std::string line = c.words.empty() ? "(none)" : c.words[0];
        EXPECT_EQ(s.filter, c.filter) << line;
        EXPECT_EQ(s.afterInput(), c.recipientsFrom) << line;
        if (c.filter && c.words != std::vector<std::string>{"-kxaf", "bob"}) {
            EXPECT_TRUE(s.outputToStdout()) << line;
        }
    }
    // -o still names a file; -w never wipes what came in.
    Settings named = resolveSettings(parse({"-fw", "-o", "out.txt"}).line, false);
    EXPECT_EQ(named.output.value_or(""), "out.txt");
    EXPECT_FALSE(named.wipe);
}

TEST(CommandLine, HelpAndVersion) {
    EXPECT_TRUE(parse({"--help"}).line.help);
    EXPECT_TRUE(parse({"-h"}).line.help);
    EXPECT_TRUE(parse({"--version"}).line.version);
}

} // namespace

TEST(ConfigFile, SettingsThatTheCommandLineOverrides) {
    CommandLine base;
    std::string error;
    ASSERT_TRUE(applyConfigFile("# PGP settings\n"
                                "Armor = on\n"
                                "TEXTMODE=ON   # comment\n"
                                "MyName = \"Alice # Smith\"\n"
                                "BatchMode = on\n" // command line only: ignored here
                                "COMPLETES_NEEDED = 1\n"
                                "# a comment may \"quote\" words\n"
                                "CLEARSIG = off # \"plain\" signatures\n\n",
                                "config.txt", base, error))
        << error;
    EXPECT_TRUE(base.armor());
    EXPECT_TRUE(base.textMode());
    EXPECT_FALSE(base.clearSig);
    EXPECT_FALSE(base.batch);
    EXPECT_EQ(base.notes,
              std::vector<std::string>{"BATCHMODE counts on the command line only and is ignored"});
    EXPECT_EQ(base.myName.value_or(""), "Alice # Smith");
    ParseResult r = parseCommandLine({"-e", "f", "bob", "+armor=off"});
    ASSERT_TRUE(r.ok);
    takeSettingsNotGiven(base, r.line);
    EXPECT_FALSE(r.line.armor());
    EXPECT_TRUE(r.line.textMode());
}

// Of each kind of setting: the command line's value wins, given or not
// different from the default; without it the file's holds.
TEST(ConfigFile, TheCommandLineGivesWhatItNamesAndTheFileTheRest) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::function<void(const CommandLine&)> expect;
    };
    const std::string file = "VERBOSE = 2\nPUBRING = /keys/pub.pgp\nCOMMENT = filed\n"
                             "CLEARSIG = off\nMYNAME = Alice\n";
    const Row rows[] = {
        {"nothing given", {},
         [](const CommandLine& l) {
             EXPECT_EQ(l.verbose, 2);
             EXPECT_EQ(l.pubring.value_or(""), "/keys/pub.pgp");
             EXPECT_EQ(l.comment, "filed");
             EXPECT_FALSE(l.clearSig);
             EXPECT_EQ(l.myName.value_or(""), "Alice");
         }},
        {"a number at its default", {"+verbose=1"},
         [](const CommandLine& l) { EXPECT_EQ(l.verbose, 1); }},
        {"an empty ring name: the home's ring", {"+pubring="},
         [](const CommandLine& l) { EXPECT_FALSE(l.pubring); }},
        {"a text", {"+comment=given"},
         [](const CommandLine& l) { EXPECT_EQ(l.comment, "given"); }},
        {"a switch by a prefix", {"+clears"}, [](const CommandLine& l) { EXPECT_TRUE(l.clearSig); }},
        {"an empty name", {"+myname="},
         [](const CommandLine& l) { EXPECT_EQ(l.myName, std::optional<std::string>("")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandLine configured;
        std::string error;
        ASSERT_TRUE(applyConfigFile(file, "config.txt", configured, error)) << error;
        std::vector<std::string> words = {"-e", "f", "bob"};
        words.insert(words.end(), row.words.begin(), row.words.end());
        ParseResult r = parseCommandLine(words);
        ASSERT_TRUE(r.ok) << r.error;
        takeSettingsNotGiven(configured, r.line);
        row.expect(r.line);
    }
}

TEST(ConfigFile, ErrorsNameTheLine) {
    CommandLine base;
    std::string error;
    // no prefixes in the file
    EXPECT_FALSE(applyConfigFile("ARMOR = on\nARM = on\n", ".pgprc", base, error));
    EXPECT_NE(error.find("Error in .pgprc, line 2"), std::string::npos) << error;
    EXPECT_FALSE(applyConfigFile("CLEARSIG = perhaps\n", "config.txt", base, error));
    EXPECT_FALSE(applyConfigFile("ARMORLINES = many\n", "config.txt", base, error));
    EXPECT_NE(error.find("value must be a number"), std::string::npos) << error;
    EXPECT_FALSE(applyConfigFile("COMPLETES_NEEDED = 0\n", "config.txt", base, error));
}

TEST(ConfigFile, EverySettingIsHonouredOrNamed) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(applyConfigFile("EncryptToSelf = on\n"
                                "ARMORLINES = 720\n"
                                "COMMENT = \"Key on request\"\n"
                                "VERBOSE = 2\n"
                                "COMPRESS = off\n"
                                "KEEPBINARY = on\n"
                                "COMPLETES_NEEDED = 2\n"
                                "MARGINALS_NEEDED = 3\n"
                                "CERT_DEPTH = 2\n"
                                "PUBRING = rings/public.pgp\n"
                                "SECRING = /keys/secret.pgp\n"
                                "SHOWPASS = on\n"
                                "LANGUAGE = de\n"
                                "ShowPass = off\n",
                                "config.txt", c, error))
        << error;
    EXPECT_TRUE(c.encryptToSelf);
    EXPECT_EQ(c.armorLines, 720);
    EXPECT_EQ(c.comment, "Key on request");
    EXPECT_EQ(c.verbose, 2);
    EXPECT_FALSE(c.compress);
    EXPECT_TRUE(c.keepBinary);
    EXPECT_EQ(c.completesNeeded, 2);
    EXPECT_EQ(c.marginalsNeeded, 3);
    EXPECT_EQ(c.certDepth, 2);
    EXPECT_EQ(c.pubring.value_or(""), "rings/public.pgp");
    EXPECT_EQ(c.secring.value_or(""), "/keys/secret.pgp");
    // Each one not honoured is named once, however often it is given;
    // LANGUAGE is taken silently.
    EXPECT_EQ(c.notes, (std::vector<std::string>{"SHOWPASS is not supported and is ignored"}));
}

TEST(CommandLine, UnsplitShellEntriesAreDividedAtBlanks) {
    ParseResult r = parseCommandLine({"-kvv ", "alice", "pubring.pgp"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.line.keyCommand, 'V');
    r = parseCommandLine({"-es", "my file.txt", "Bob Smith", "-u Alice Jones"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.line.userId.value_or(""), "Alice");
    // Only option words are divided; names keep their blanks.
    EXPECT_EQ(r.line.operands, (std::vector<std::string>{"my file.txt", "Bob Smith", "Jones"}));
    r = parseCommandLine({"-o out file", "x.pgp"});
    EXPECT_EQ(r.line.output.value_or(""), "out");
}

TEST(CommandLine, NamesAfterOAndUStayWhole) {
    ParseResult r = parseCommandLine({"x.pgp", "-o", "-o -rf"});
    EXPECT_EQ(r.line.output.value_or(""), "-o -rf");
    r = parseCommandLine({"-s", "f", "-u", "-me too"});
    EXPECT_EQ(r.line.userId.value_or(""), "-me too");
}
