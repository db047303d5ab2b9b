#include "engine/cli/cmdline.h"

#include <algorithm>
#include <cctype>

namespace pgpengine {
namespace {

// The configuration keywords of PGP 2.x; a +option may name any of them by a
// unique prefix, so the full list matters even where we ignore the value.
const char* const kKeywords[] = {
    "ARMOR",
    "ARMORLINES",
    "AUTOSIGN",
    "BAKRING",
    "BATCHMODE",
    "CERT_DEPTH",
    "CHARSET",
    "CLEARSIG",
    "COMMENT",
    "COMPLETES_NEEDED",
    "COMPRESS",
    "ENCRYPTTOSELF",
    "FORCE",
    "INTERACTIVE",
    "KEEPBINARY",
    "LANGUAGE",
    "LEGAL_KLUDGE",
    "MAKERANDOM",
    "MARGINALS_NEEDED",
    "MYNAME",
    "NOMANUAL",
    "PAGER",
    "PKCS_COMPAT",
    "PUBRING",
    "RANDSEED",
    "SECRING",
    "SHOWPASS",
    "TEXTMODE",
    "TMP",
    "TZFIX",
    "VERBOSE",
};

const std::string kLetters = "abcdefhkmopstuwz";

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool parseSwitch(const std::optional<std::string>& value, bool& out) {
    if (!value) {
        out = true;
        return true;
    }
    std::string v = upper(*value);
    if (v == "ON" || v == "TRUE" || v == "YES" || v == "1") {
        out = true;
        return true;
    }
    if (v == "OFF" || v == "FALSE" || v == "NO" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

// Handles one word of grouped option letters, `i` pointing at it; may take
// the following word for -u and -o.
bool applyLetters(const std::vector<std::string>& words, size_t& i, CommandLine& line,
                  std::string& error) {
    const std::string& word = words[i];
    for (size_t p = 1; p < word.size(); ++p) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[p])));
        if (line.keyMode && line.keyCommand == 0 && std::isalpha(static_cast<unsigned char>(c))) {
            line.keyCommand = c;
            continue;
        }
        if (line.keyMode && line.keyCommand == 'v' && c == 'v') {
            line.keyCommand = 'V';
            continue;
        }
        if (kLetters.find(c) == std::string::npos) {
            error = std::string("Unknown option '-") + word[p] + "'.";
            return false;
        }
        if (c == 'z') {
            error = "The -z option is not supported: a pass phrase on the command line can\n"
                    "be read by other users. Use PGPPASSFD or PGPPASS, or type it when asked.";
            return false;
        }
        if (c == 'k') {
            line.keyMode = true;
            continue;
        }
        if (c == 'u' || c == 'o') {
            std::string value;
            if (p + 1 < word.size()) {
                value = word.substr(p + 1);
            } else if (i + 1 < words.size()) {
                value = words[++i];
            } else {
                error = std::string("Option -") + c + " needs an argument.";
                return false;
            }
            (c == 'u' ? line.userId : line.output) = value;
            return true;
        }
        if (c == 'h') {
            line.help = line.usage = true;
            continue;
        }
        line.letters += c;
    }
    return true;
}

} // namespace

// The keyword that `prefix` names; empty when unknown or ambiguous.
std::string matchKeyword(const std::string& prefix, std::string& problem) {
    std::string up = upper(prefix);
    std::vector<std::string> hits;
    for (const char* k : kKeywords) {
        std::string key = k;
        if (key == up)
            return key;
        if (!up.empty() && key.compare(0, up.size(), up) == 0)
            hits.push_back(key);
    }
    if (hits.size() == 1)
        return hits[0];
    problem = hits.empty() ? "unknown keyword" : "ambiguous keyword";
    return "";
}

namespace {

bool parseNumber(const std::optional<std::string>& value, int& out) {
    if (!value || value->empty() || value->size() > 6 ||
        value->find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(*value);
    return true;
}

void noteOnce(CommandLine& line, const std::string& note) {
    if (std::find(line.notes.begin(), line.notes.end(), note) == line.notes.end())
        line.notes.push_back(note);
}

// The settings that hold a number: the least that is not an error, and the
// range GnuPG can give (a value outside it is moved in, with a note).
struct NumberSetting {
    const char* key;
    int CommandLine::*field;
    int least;
    int usable;
    int most;
    const char* why;
};
const NumberSetting kNumbers[] = {
    {"ARMORLINES", &CommandLine::armorLines, 0, 0, 1000000, ""},
    {"VERBOSE", &CommandLine::verbose, 0, 0, 2, "the most there is"},
    {"COMPLETES_NEEDED", &CommandLine::completesNeeded, 1, 1, 255, "the most GnuPG allows"},
    {"MARGINALS_NEEDED", &CommandLine::marginalsNeeded, 1, 2, 255,
     "as GnuPG needs two marginal introducers at least"},
    {"CERT_DEPTH", &CommandLine::certDepth, 0, 1, 255, "as GnuPG allows 1 to 255"},
};

// Settings of PGP 2.x that this engine has no use for or cannot give.
// LANGUAGE is not among them: English is the one language there is, and
// callers such as mail programs pass +language= on every run.
const char* const kUnsupported[] = {"AUTOSIGN",     "BAKRING",    "CHARSET", "INTERACTIVE",
                                    "LEGAL_KLUDGE", "MAKERANDOM", "PAGER",   "PKCS_COMPAT",
                                    "RANDSEED",     "SHOWPASS",   "TMP",     "TZFIX"};

// The on/off settings; those without a field are taken, checked and
// ignored.
struct SwitchSetting {
    const char* key;
    bool CommandLine::*field;
};
const SwitchSetting kSwitches[] = {
    {"BATCHMODE", &CommandLine::batch},
    {"FORCE", &CommandLine::force},
    {"ARMOR", &CommandLine::armorSetting},
    {"TEXTMODE", &CommandLine::textSetting},
    {"CLEARSIG", &CommandLine::clearSig},
    {"ENCRYPTTOSELF", &CommandLine::encryptToSelf},
    {"COMPRESS", &CommandLine::compress},
    {"KEEPBINARY", &CommandLine::keepBinary},
    {"NOMANUAL", nullptr},
    {"MAKERANDOM", nullptr},
    {"SHOWPASS", nullptr},
    {"INTERACTIVE", nullptr},
    {"PKCS_COMPAT", nullptr},
};

// The settings that name something. An empty ring name means the home's
// ring again; an empty MYNAME is kept as given.
struct NameSetting {
    const char* key;
    std::optional<std::string> CommandLine::*field;
    bool emptyMeansDefault;
};
const NameSetting kNames[] = {
    {"MYNAME", &CommandLine::myName, false},
    {"PUBRING", &CommandLine::pubring, true},
    {"SECRING", &CommandLine::secring, true},
};

// The settings that hold a text as it is given.
struct TextSetting {
    const char* key;
    std::string CommandLine::*field;
};
const TextSetting kTexts[] = {
    {"COMMENT", &CommandLine::comment},
};

template <typename Setting, std::size_t N>
const Setting* findSetting(const Setting (&table)[N], const std::string& key) {
    for (const Setting& setting : table)
        if (key == setting.key)
            return &setting;
    return nullptr;
}

bool applyNumber(const NumberSetting& n, const std::string& word,
                 const std::optional<std::string>& value, CommandLine& line, std::string& error) {
    int number = 0;
    if (!parseNumber(value, number)) {
        error = "Error in option '" + word + "': value must be a number.";
        return false;
    }
    if (number < n.least) {
        error = "Error in option '" + word + "': value must be at least " +
                std::to_string(n.least) + ".";
        return false;
    }
    line.*n.field = std::min(std::max(number, n.usable), n.most);
    if (line.*n.field != number)
        noteOnce(line, std::string(n.key) + " = " + std::to_string(number) + " is taken as " +
                           std::to_string(line.*n.field) + ", " + n.why);
    return true;
}

void applyName(const NameSetting& n, const std::string& text, CommandLine& line) {
    if (text.empty() && n.emptyMeansDefault)
        (line.*n.field).reset();
    else
        line.*n.field = text;
}

} // namespace

bool applySetting(const std::string& word, CommandLine& line, std::string& error) {
    std::string body = word.substr(1);
    std::optional<std::string> value;
    auto eq = body.find('=');
    if (eq != std::string::npos) {
        value = body.substr(eq + 1);
        body = body.substr(0, eq);
    }
    std::string problem;
    std::string key = matchKeyword(body, problem);
    if (key.empty()) {
        error = "Error in option '" + word + "': " + problem + ".";
        return false;
    }
    line.settingsGiven.push_back(key);
    if (const NumberSetting* number = findSetting(kNumbers, key))
        return applyNumber(*number, word, value, line, error);
    if (const NameSetting* name = findSetting(kNames, key)) {
        applyName(*name, value.value_or(""), line);
        return true;
    }
    if (const TextSetting* text = findSetting(kTexts, key)) {
        line.*text->field = value.value_or("");
        return true;
    }
    if (const SwitchSetting* flag = findSetting(kSwitches, key)) {
        bool ignored = false;
        if (!parseSwitch(value, flag->field ? line.*flag->field : ignored)) {
            error = "Error in option '" + word + "': value must be on or off.";
            return false;
        }
    }
    for (const char* unsupported : kUnsupported)
        if (key == unsupported)
            noteOnce(line, key + " is not supported and is ignored");
    return true;
}

void takeSettingsNotGiven(const CommandLine& configured, CommandLine& line) {
    auto given = [&](const char* key) {
        return std::find(line.settingsGiven.begin(), line.settingsGiven.end(), key) !=
               line.settingsGiven.end();
    };
    for (const auto& n : kNumbers)
        if (!given(n.key))
            line.*n.field = configured.*n.field;
    for (const auto& n : kNames)
        if (!given(n.key))
            line.*n.field = configured.*n.field;
    for (const auto& s : kSwitches)
        if (s.field && !given(s.key))
            line.*s.field = configured.*s.field;
    for (const auto& t : kTexts)
        if (!given(t.key))
            line.*t.field = configured.*t.field;
}

namespace {

// A caller that hands over the shell's entries unsplit ("-kvv ", "-u alice")
// gets what DOS would have made of them: option words divided at blanks.
std::vector<std::string> splitOptionWords(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    bool optionsEnded = false;
    bool valueNext = false; // the word after -o or -u is a name, kept whole
    for (const auto& w : words) {
        optionsEnded = optionsEnded || w == "--";
        bool optionLike = !w.empty() && (w[0] == '-' || w[0] == '+');
        bool isValue = valueNext;
        char last =
            w.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(w.back())));
        valueNext =
            optionLike && !isValue && w.size() > 1 && w[1] != '-' && (last == 'o' || last == 'u');
        if (optionsEnded || isValue || !optionLike || w.find(' ') == std::string::npos) {
            out.push_back(w);
            continue;
        }
        size_t start = 0;
        while (start < w.size()) {
            size_t blank = w.find(' ', start);
            std::string part =
                w.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
            if (!part.empty())
                out.push_back(part);
            start = blank == std::string::npos ? w.size() : blank + 1;
        }
    }
    return out;
}

} // namespace

ParseResult parseCommandLine(const std::vector<std::string>& given) {
    ParseResult result;
    CommandLine& line = result.line;
    const std::vector<std::string> words = splitOptionWords(given);
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (optionsEnded) {
            line.operands.push_back(w);
        } else if (w == "--help") {
            line.help = true;
        } else if (w == "--version") {
            line.version = true;
        } else if (w == "--") {
            optionsEnded = true;
        } else if (w.size() > 1 && w[0] == '+') {
            if (!applySetting(w, line, result.error)) {
                result.ok = false;
                return result;
            }
        } else if (w.size() > 1 && w[0] == '-') {
            if (!applyLetters(words, i, line, result.error)) {
                result.ok = false;
                return result;
            }
        } else {
            line.operands.push_back(w);
        }
    }
    return result;
}

} // namespace pgpengine
