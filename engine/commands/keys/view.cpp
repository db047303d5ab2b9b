// -kv, -kvv, -kvc: listing a ring; -kc: checking its signatures.
#include "engine/commands/exitcodes.h"
#include "engine/io/files.h"
#include "engine/commands/keys/keys.h"
#include "engine/io/naming.h"

namespace pgpengine {
namespace {

struct ViewTarget {
    std::string userId;
    Ring ring;
};

// The user id to look for: "*" matches every one, as no user id does.
std::string userIdPattern(const std::string& given) {
    return given == "*" ? std::string() : given;
}

// "-kv X": X is a ring when it names a key file, else a user id.
ViewTarget viewTarget(Session& s) {
    const auto& ops = s.settings.operands;
    if (ops.size() >= 2)
        return {userIdPattern(ops[0]), s.home.resolveRing(ops[1])};
    if (ops.size() == 1) {
        Ring r = s.home.resolveRing(ops[0]);
        if (hasPgpExtension(ops[0]) || (r.kind == Ring::File && isRegularFile(r.path)))
            return {"", r};
        return {userIdPattern(ops[0]), s.home.defaultRing()};
    }
    return {"", s.home.defaultRing()};
}

bool ringMissing(Session& s, const Ring& ring) {
    if (ring.kind != Ring::File || isRegularFile(ring.path))
        return false;
    s.say("\nKey ring file '" + ring.display + "' does not exist.\n");
    return true;
}

std::string countLine(size_t n) {
    return std::to_string(n) + (n == 1 ? " matching key found.\n" : " matching keys found.\n");
}

} // namespace

int runKeyView(Session& s) {
    ViewTarget t = viewTarget(s);
    if (ringMissing(s, t.ring))
        return kExitKeyView;
    bool sigs = s.settings.keyCommand == 'V';
    bool fingerprints = s.settings.fingerprints;
    ListMode mode = sigs           ? ListMode::Signatures
                    : fingerprints ? ListMode::Fingerprints
                                   : ListMode::Keys;
    KeyQuery q = findKeysToShow(s, t.ring, t.userId, mode);
    if (!q.ok)
        return kExitKeyView;
    std::string text = "\nKey ring: '" + t.ring.display + "'";
    if (!t.userId.empty())
        text += ", looking for user ID \"" + t.userId + "\".";
    text += "\n" + listingHeader();
    for (const auto& k : q.keys)
        text += formatKey(k, sigs, fingerprints, false);
    text += countLine(q.keys.size());
    s.say(text);
    if (!t.userId.empty() && q.keys.empty())
        return kExitNoMatchingKey;
    if (!t.userId.empty() && q.keys.size() > 1)
        return kExitInvalidFile;
    return kExitOk;
}

int runKeyCheck(Session& s) {
    ViewTarget t = viewTarget(s);
    if (ringMissing(s, t.ring))
        return kExitKeyCheck;
    KeyQuery q = findKeys(s, t.ring, t.userId, ListMode::CheckedSignatures);
    if (!q.ok)
        return kExitKeyCheck;
    std::string text = "\nKey ring: '" + t.ring.display + "'";
    if (!t.userId.empty())
        text += ", looking for user ID \"" + t.userId + "\".";
    text += "\n" + listingHeader();
    int bad = 0;
    for (const auto& k : q.keys) {
        text += formatKey(k, true, false, true);
        for (const auto& u : k.userIds)
            for (const auto& sig : u.signatures)
                bad += sig.check == '-';
    }
    text += countLine(q.keys.size());
    s.say(text);
    if (bad > 0) {
        s.say("\n" + std::to_string(bad) + " bad signature(s) found (marked sig*).\n");
        if (s.console.confirm("Remove bad signatures (Y/n)? ", true)) {
            for (const auto& k : q.keys)
                s.sideOf(k).removeBadSignatures(t.ring, k.fingerprint);
            s.say("Bad signatures removed.\n");
        }
    }
    if (!t.userId.empty() && q.keys.empty())
        return kExitNoMatchingKey;
    if (t.userId.empty() && t.ring.kind == Ring::Public) {
        if (!s.backend.checkTrust() || !s.pgp2.checkTrust())
            return kExitKeyCheck;
        s.say("\nTrust database checked.\n");
    }
    return kExitOk;
}

} // namespace pgpengine
