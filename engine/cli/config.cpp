#include "engine/cli/config.h"

#include "engine/io/files.h"
#include "engine/io/ownership.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace pgpengine {
namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A # outside double quotes starts a comment, whatever the comment holds.
std::string withoutComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

// A config file's own text in a message: control bytes (a NUL, an escape)
// shown as ^@, ^[ ..., never sent to the terminal as they are.
std::string visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            shown += '^';
            shown += static_cast<char>(u == 0x7f ? '?' : u + '@');
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

bool applyConfigFile(const std::string& text, const std::string& name, CommandLine& line,
                     std::string& error) {
    const std::string where = "Error in " + name + ", line ";
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string raw =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        ++number;
        raw = withoutComment(raw);
        auto trim = [](std::string s) {
            size_t b = s.find_first_not_of(" \t\r");
            size_t e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        std::string body = trim(raw);
        if (body.empty())
            continue;
        std::string key = body, value;
        bool hasValue = false;
        auto eq = body.find('=');
        if (eq != std::string::npos) {
            key = trim(body.substr(0, eq));
            value = trim(body.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            hasValue = true;
        }
        std::string problem;
        std::string full = matchKeyword(key, problem);
        if (full.empty() || full != upper(key)) {
            error = where + std::to_string(number) + ": unknown keyword '" + visible(key) + "'.";
            return false;
        }
        if (full == "BATCHMODE" || full == "FORCE" || full == "NOMANUAL" || full == "MAKERANDOM") {
            std::string note = full + " counts on the command line only and is ignored";
            if (std::find(line.notes.begin(), line.notes.end(), note) == line.notes.end())
                line.notes.push_back(note);
            continue;
        }
        std::string word = "+" + full + (hasValue ? "=" + value : "");
        std::string settingError;
        if (!applySetting(word, line, settingError)) {
            error = where + std::to_string(number) + ": " + visible(settingError);
            return false;
        }
    }
    return true;
}

namespace {

void anchor(std::optional<std::string>& file, const std::string& dir) {
    if (file && !file->empty() && (*file)[0] != '/')
        *file = dir + "/" + *file;
}

} // namespace

bool readConfigFile(const std::string& homeDir, const std::string& currentDir, CommandLine& into,
                    ConfigFile& read, std::string& error) {
    const std::pair<std::string, const char*> candidates[] = {
        {homeDir, ".pgprc"}, {homeDir, "config.txt"}, {currentDir, "config.txt"}};
    for (const auto& [dir, name] : candidates) {
        std::string path = dir + "/" + name;
        bool current = dir == currentDir && dir != homeDir;
        if (current) {
            // Whoever may write the folder can swap the file at any moment.
            std::string folder = folderOpenToOthers(dir);
            if (!folder.empty()) {
                if (exists(path))
                    read.skipped = path + " is not read: " + folder;
                return true;
            }
        }
        // The PGP home is checked as the user's alone: a link there is the
        // user's own. In the current directory it may have come with other
        // files, and may lead to any file of the user's.
        OwnFileText file = readOwnFile(path, !current);
        if (!file.refusal.empty()) {
            read.skipped = path + " is not read: " + file.refusal;
            return true;
        }
        if (!file.text)
            continue;
        read.path = path;
        read.name = name;
        if (!applyConfigFile(*file.text, name, into, error))
            return false;
        // Ring names in the file are taken from the file's own directory.
        anchor(into.pubring, dir);
        anchor(into.secring, dir);
        return true;
    }
    return true;
}

} // namespace pgpengine
