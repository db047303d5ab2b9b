#include "engine/commands/shownkeys.h"

#include "engine/io/files.h"
#include "engine/packets/ringkeys.h"

namespace pgpengine {
namespace {

// What the ring's packets cannot tell: whether a revocation holds (only a
// check of it tells), which of several user IDs is the primary one, which
// a listing shows first (only a check of the self-signatures tells), and
// how a listing shows one key held twice.
bool certainWithoutChecking(const std::vector<RingKey>& keys) {
    std::set<std::string> seen;
    for (const RingKey& k : keys)
        if (k.revocation || k.userIds.size() > 1 || !seen.insert(k.fingerprint).second)
            return false;
    return true;
}

} // namespace

std::optional<std::vector<KeyInfo>> keysReadFromRing(Backend& backend, const Ring& ring) {
    auto toShow = backend.ringToShow(ring);
    auto data = toShow ? readFile(toShow->file) : std::nullopt;
    auto keys = data ? readRingKeys(*data) : std::nullopt;
    if (!keys || !certainWithoutChecking(*keys))
        return std::nullopt;
    std::vector<KeyInfo> shown;
    shown.reserve(keys->size());
    for (const RingKey& k : *keys) {
        KeyInfo info;
        info.bits = k.bits;
        info.algorithm = k.algorithm;
        info.created = k.created;
        info.fingerprint = k.fingerprint;
        info.keyId = k.fingerprint.substr(24);
        if (toShow->disabled.count(k.fingerprint))
            info.capabilities = "D";
        for (const std::string& u : k.userIds) {
            info.userIds.emplace_back();
            info.userIds.back().text = backend.userIdAsListed(u);
        }
        shown.push_back(std::move(info));
    }
    return shown;
}

} // namespace pgpengine
