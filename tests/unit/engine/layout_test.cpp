// The engine's folders and the direction of their dependencies, read from
// the sources themselves (see engine/README.md).
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Source {
    std::string path; // relative to engine/
    std::string text;
};

std::vector<Source> engineSources() {
    std::vector<Source> sources;
    const fs::path root = ENGINE_SOURCE_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sources.push_back({fs::relative(entry.path(), root).string(), text.str()});
    }
    return sources;
}

// The engine headers a source includes, relative to engine/.
std::vector<std::string> engineIncludes(const std::string& text) {
    std::vector<std::string> found;
    const std::string directive = "#include \"engine/";
    for (size_t at = text.find(directive); at != std::string::npos;
         at = text.find(directive, at + 1)) {
        size_t start = at + directive.size();
        found.push_back(text.substr(start, text.find('"', start) - start));
    }
    return found;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Whether a source in `from` may include `header`.
bool allowed(const std::string& from, const std::string& header) {
    std::string folder = from.substr(0, from.find('/'));
    std::string target = header.substr(0, header.find('/'));
    if (from.find('/') == std::string::npos)
        return true; // main.cpp puts everything together
    if (folder == "cli")
        return target == "cli" || target == "commands" || target == "io";
    if (folder == "commands")
        return target != "cli";
    if (folder == "backend")
        return target == "backend" || target == "io" || header == "keys/keyinfo.h";
    return target == folder; // packets, keys, io: self-contained
}

} // namespace

TEST(EngineLayout, DependenciesPointOneWay) {
    auto sources = engineSources();
    ASSERT_GT(sources.size(), 40u) << "engine sources not found under " << ENGINE_SOURCE_DIR;
    for (const auto& source : sources)
        for (const auto& header : engineIncludes(source.text))
            EXPECT_TRUE(allowed(source.path, header)) << source.path << " includes " << header;
}

TEST(EngineLayout, GnuPG22DialectStaysInItsBackend) {
    const char* dialect[] = {"--pinentry-mode", "--quick-", "--show-keys",       "--unwrap",
                             "--edit-key",      "--passwd", "private-keys-v1.d", "[GNUPG:]"};
    for (const auto& source : engineSources()) {
        if (startsWith(source.path, "backend/"))
            continue;
        for (const char* word : dialect)
            EXPECT_EQ(source.text.find(word), std::string::npos)
                << source.path << " speaks GnuPG's dialect: " << word;
    }
}

TEST(EngineLayout, CommandsNameNoGpgOptionOrStatusKeyword) {
    const char* words[] = {"\"--", "GpgCall", "log.find(", "log.has(", "log.all("};
    for (const auto& source : engineSources()) {
        if (!startsWith(source.path, "commands/"))
            continue;
        for (const char* word : words)
            EXPECT_EQ(source.text.find(word), std::string::npos) << source.path << ": " << word;
    }
}
