// Builds a command line from fuzzed entries (separated by NUL bytes) and
// splits it again, checking what must hold for every line.

#include "platform/commandline.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> entries{""};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            entries.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    entries.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& e : entries)
        argv.push_back(e.c_str());
    argv.push_back(nullptr);

    std::string line;
    if (!buildCommandLine(argv.data(), line)) {
        if (!line.empty())
            std::abort();
        return 0;
    }
    if (line.size() > maxCommandLine)
        std::abort();

    std::vector<std::string> words = splitCommandLine(line);
    size_t chars = 0;
    bool hasQuote = line.find('"') != std::string::npos;
    for (const std::string& word : words) {
        chars += word.size();
        if (word.find('"') != std::string::npos)
            std::abort(); // quotes are always dropped
        if (!hasQuote && (word.empty() || word.find_first_of(" \t") != std::string::npos))
            std::abort(); // without quotes only blanks and tabs separate
    }
    if (chars > line.size())
        std::abort();
    return 0;
}
