#include "platform/commandline.h"

#include <cstring>

bool buildCommandLine(const char* const* argv, std::string& line) {
    line.clear();
    if (argv == nullptr || argv[0] == nullptr)
        return true;
    for (const char* const* entry = argv + 1; *entry != nullptr && **entry != '\0'; ++entry) {
        if (line.size() + 1 + std::strlen(*entry) > maxCommandLine) {
            line.clear();
            return false;
        }
        line += ' ';
        line += *entry;
    }
    return true;
}

static bool isSeparator(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::string word;
        bool quoted = false;
        for (; i < line.size() && (quoted || !isSeparator(line[i])); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word += line[i];
        }
        words.push_back(word);
    }
    return words;
}
