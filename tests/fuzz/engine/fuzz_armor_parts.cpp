// Feeds any bytes to the armour part reader: as a text that may hold parts
// (found and joined without fault, into one block when they join) and blocks
// (found in one pass as the whole text gives them), and as the data of a
// message split into parts and sent with text around each, which must join
// into the block the whole join makes, holding the data.

#include "engine/packets/armor.h"
#include "engine/packets/armorparts.h"
#include "engine/packets/source.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace pgpengine;

namespace {

std::optional<std::string> joinStreamed(const std::string& text) {
    StringSource whole(text);
    std::map<int, uint64_t> at = armorPartOffsets(whole);
    std::string joined;
    ArmorPartJoiner joiner([&](const std::string& piece) {
        joined += piece;
        return true;
    });
    for (int n = 1; n == 1 || n <= joiner.total(); ++n) {
        auto found = at.find(n);
        if (found == at.end())
            return std::nullopt;
        StringSource in(text);
        if (in.skip(found->second) != found->second)
            std::abort(); // an offset beyond the text
        if (joiner.readPart(in, n) != ArmorPartJoiner::Read::Part)
            return std::nullopt;
    }
    if (!joiner.finish())
        std::abort();
    return joined;
}

} // namespace

// Whether every line of `text` is short enough to be read whole by the
// streaming readers, which take longer lines in pieces.
bool shortLines(const std::string& text) {
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        if (nl - start >= 4000)
            return false;
    return text.size() - start < 4000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    if (shortLines(text)) {
        StringSource in(text);
        std::vector<std::string> streamed;
        for (const auto& [begin, end] : armorBlockSpans(in))
            streamed.push_back(text.substr(begin, end - begin));
        if (streamed != armorBlocks(text))
            std::abort();
    }
    if (auto joined = joinStreamed(text)) {
        if (joined->rfind("-----BEGIN PGP ", 0) != 0 || joined->size() < 6 ||
            joined->compare(joined->size() - 6, 6, "-----\n") != 0)
            std::abort();
    }

    if (size == 0)
        return 0;
    const int lines = bytes[0] % 16 + 1;
    const std::string data = text.substr(1);
    std::string filler;
    for (char c : data.substr(0, 64))
        if (c != '-')
            filler += c;
    const std::string block = armor(data, "MESSAGE");
    std::vector<std::string> parts = splitArmor(block, lines);
    std::string mail;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        mail += filler + "\n" + *it + filler + "\n";
    auto streamed = joinStreamed(mail);
    auto whole = joinArmorParts(parts);
    if (parts.size() > 1 && (!streamed || streamed != whole))
        std::abort();
    if (streamed) {
        auto back = findArmor(*streamed);
        if (!back || back->data != data)
            std::abort();
    }
    return 0;
}
