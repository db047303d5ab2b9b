// Feeds any bytes to the config.txt reader as the file's contents.

#include "engine/cli/config.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pgpengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    CommandLine line;
    std::string error;
    bool ok = applyConfigFile(text, "config.txt", line, error);
    if (!ok && error.empty())
        std::abort(); // a refusal always says why
    if (line.batch || line.force)
        std::abort(); // BATCHMODE and FORCE count on the command line only
    // What the file set is kept under a command line that names nothing.
    ParseResult r = parseCommandLine({});
    takeSettingsNotGiven(line, r.line);
    if (ok && (!r.ok || r.line.armor() != line.armor() || r.line.myName != line.myName))
        std::abort();
    return 0;
}
