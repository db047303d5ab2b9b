// PGP 2.x's command line: option letters (case-insensitive, grouped, mixed
// with file arguments), the -k sub-command, -u and -o taking the next word,
// and +KEYWORD[=value] settings matched by unique prefix.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

struct CommandLine {
    std::string letters;               // option letters in the order given, lower case
    char keyCommand = 0;               // letter after -k ('V' for -kvv), 0 without -k
    bool keyMode = false;              // -k was given
    std::optional<std::string> userId; // -u
    std::optional<std::string> output; // -o
    std::vector<std::string> operands; // files, user ids, rings, in order
    bool batch = false;
    bool force = false;
    bool armorSetting = false;          // +ARMOR=on
    bool textSetting = false;           // +TEXTMODE=on
    bool clearSig = true;               // +CLEARSIG
    std::optional<std::string> myName;  // +MYNAME=...
    bool encryptToSelf = false;         // +ENCRYPTTOSELF: MYNAME's key among the recipients
    int armorLines = 0;                 // +ARMORLINES=n: armour split into parts of n lines
    std::string comment;                // +COMMENT=text: a "Comment:" line in armour
    int verbose = 1;                    // +VERBOSE=0|1|2
    bool compress = true;               // +COMPRESS
    bool keepBinary = false;            // +KEEPBINARY: keep the binary form of armoured input
    int completesNeeded = 1;            // +COMPLETES_NEEDED
    int marginalsNeeded = 2;            // +MARGINALS_NEEDED
    int certDepth = 4;                  // +CERT_DEPTH
    std::optional<std::string> pubring; // +PUBRING=file
    std::optional<std::string> secring; // +SECRING=file
    std::vector<std::string> settingsGiven; // the keywords of the +settings, in order
    // Settings given that this engine does not honour, each with the note to
    // give once ("SHOWPASS is not supported and is ignored").
    std::vector<std::string> notes;
    bool help = false;  // -h or --help
    bool usage = false; // -h: help as PGP 2.x gave it, exit 5
    bool version = false;

    bool has(char letter) const { return letters.find(letter) != std::string::npos; }
    bool armor() const { return has('a') || armorSetting; }
    bool textMode() const { return has('t') || textSetting; }
};

struct ParseResult {
    CommandLine line;
    bool ok = true;
    std::string error; // PGP's message when !ok (exit 5)
};

// Parses the words after the program name.
ParseResult parseCommandLine(const std::vector<std::string>& words);

// The configuration file's settings under the command line's: each setting
// the command line did not give takes its value from `configured`.
void takeSettingsNotGiven(const CommandLine& configured, CommandLine& line);

// The configuration keyword that `prefix` names (upper case); empty with
// `problem` set when it names none or several.
std::string matchKeyword(const std::string& prefix, std::string& problem);

// Applies one "+KEYWORD[=value]" word; false with PGP's message in `error`.
bool applySetting(const std::string& word, CommandLine& line, std::string& error);

} // namespace pgpengine
