#include "engine/commands/shownkeys.h"

#include "engine/io/files.h"
#include "engine/packets/ringkeys.h"

#include <map>

namespace pgpengine {
namespace {

// Keys this many or more to be listed by the backend: it lists the whole
// ring as fast as it finds them.
const size_t kMostToAsk = 256;

// What the ring's packets cannot tell of a key: whether a revocation holds
// (only a check of it tells), and which of several user IDs is the primary
// one, which a listing shows first (only a check of the self-signatures
// tells). The backend lists such a key.
bool needsChecking(const RingKey& key) {
    return key.revocation || key.userIds.size() > 1;
}

bool eachKeyOnce(const std::vector<RingKey>& keys) {
    std::set<std::string> seen;
    for (const RingKey& k : keys)
        if (!seen.insert(k.fingerprint).second)
            return false; // how a listing shows a key held twice is not certain
    return true;
}

KeyInfo shownKey(Backend& backend, const RingKey& k, const std::set<std::string>& disabled) {
    KeyInfo info;
    info.bits = k.bits;
    info.algorithm = k.algorithm;
    info.created = k.created;
    info.fingerprint = k.fingerprint;
    info.keyId = k.fingerprint.substr(24);
    if (disabled.count(k.fingerprint))
        info.capabilities = "D";
    for (const std::string& u : k.userIds) {
        info.userIds.emplace_back();
        info.userIds.back().text = backend.userIdAsListed(u);
    }
    return info;
}

// The backend's listing of the keys that need checking, by fingerprint;
// nullopt unless it lists each of them once.
std::optional<std::map<std::string, KeyInfo>>
checkedKeys(Backend& backend, const Ring& ring, const std::vector<RingKey>& keys, ListMode mode) {
    std::vector<std::string> wanted;
    for (const RingKey& k : keys)
        if (needsChecking(k))
            wanted.push_back(k.fingerprint);
    std::map<std::string, KeyInfo> checked;
    if (wanted.empty())
        return checked;
    if (wanted.size() >= kMostToAsk)
        return std::nullopt;
    KeyQuery q = backend.listKeysOf(ring, wanted, mode);
    if (!q.started || !q.ok)
        return std::nullopt;
    for (KeyInfo& k : q.keys)
        if (!checked.emplace(k.fingerprint, std::move(k)).second)
            return std::nullopt;
    return checked;
}

} // namespace

std::optional<std::vector<KeyInfo>> keysReadFromRing(Backend& backend, const Ring& ring,
                                                     ListMode mode) {
    auto toShow = backend.ringToShow(ring);
    auto data = toShow ? readFile(toShow->file) : std::nullopt;
    auto keys = data ? readRingKeys(*data) : std::nullopt;
    if (!keys || !eachKeyOnce(*keys))
        return std::nullopt;
    auto checked = checkedKeys(backend, ring, *keys, mode);
    if (!checked)
        return std::nullopt;
    std::vector<KeyInfo> shown;
    shown.reserve(keys->size());
    for (const RingKey& k : *keys) {
        if (!needsChecking(k)) {
            shown.push_back(shownKey(backend, k, toShow->disabled));
            continue;
        }
        auto listed = checked->find(k.fingerprint);
        if (listed == checked->end())
            return std::nullopt;
        shown.push_back(std::move(listed->second));
    }
    return shown;
}

} // namespace pgpengine
