#include "engine/commands/keyring.h"

#include "engine/commands/messages.h"
#include "engine/commands/pgp2.h"
#include "engine/commands/shownkeys.h"
#include "engine/io/files.h"
#include "engine/keys/lookup.h"
#include "engine/packets/keyblocks.h"
#include "engine/packets/packets.h"

namespace pgpengine {

namespace {

// The answer for a binary ring as rings are written (every packet of a
// definite length, the first a key, none compressed), from its packets'
// headers and its key packets' version bytes; nullopt for any other file.
std::optional<bool> pgp2KeysOnBinaryRing(const std::string& path) {
    auto data = readFile(path);
    auto packets = data ? definitePackets(*data) : std::nullopt;
    if (!packets)
        return std::nullopt;
    const auto isKey = [](const PacketSpan& p) {
        return p.tag == kTagPublicKey || p.tag == kTagSecretKey;
    };
    if (!isKey(packets->front()))
        return std::nullopt;
    bool found = false;
    for (const PacketSpan& p : *packets) {
        if (p.tag == kTagCompressed)
            return std::nullopt;
        const char version = p.end > p.bodyStart ? (*data)[p.bodyStart] : 0;
        found = found || (isKey(p) && (version == 2 || version == 3));
    }
    return found;
}

} // namespace

bool holdsPgp2Keys(const std::string& path) {
    if (!isRegularFile(path))
        return false;
    if (auto onRing = pgp2KeysOnBinaryRing(path))
        return *onRing;
    auto sorted = sortKeyBlocks(readBinary(inspect(path)));
    return sorted && sorted->pgp2Keys > 0;
}

std::string ringFile(const Session& s, const Ring& ring) {
    switch (ring.kind) {
    case Ring::File:
        return ring.path;
    case Ring::Secret:
        return s.home.secretRing();
    case Ring::Public:
        break;
    }
    return s.home.publicRing();
}

namespace {

// `q` (the newer keys) with the PGP 2.x keys of the home's rings or of a
// key file after them: gpg1 is asked only where there are any.
KeyQuery withPgp2Keys(Session& s, KeyQuery q, const Ring& ring, const std::string& pattern,
                      ListMode mode) {
    if (!holdsPgp2Keys(ringFile(s, ring)))
        return q;
    KeyQuery old = s.pgp2.listKeys(ring, pattern, mode);
    if (!old.started)
        noteGpg1Missing(s);
    if (!old.keys.empty())
        q.ok = true;
    for (auto& k : old.keys)
        q.keys.push_back(std::move(k));
    return q;
}

} // namespace

KeyQuery findKeys(Session& s, const Ring& ring, const std::string& pattern, ListMode mode) {
    KeyQuery q = s.backend.listKeys(ring, pattern, mode);
    if (!q.started) {
        GpgResult notRun;
        notRun.runError = q.runError;
        gpgStarted(s, notRun);
    }
    return withPgp2Keys(s, std::move(q), ring, pattern, mode);
}

KeyQuery findKeysToShow(Session& s, const Ring& ring, const std::string& pattern, ListMode mode) {
    if (pattern.empty() && (mode == ListMode::Keys || mode == ListMode::Fingerprints))
        if (auto shown = keysReadFromRing(s.backend, ring, mode)) {
            KeyQuery q;
            q.keys = std::move(*shown);
            return withPgp2Keys(s, std::move(q), ring, pattern, mode);
        }
    return findKeys(s, ring, pattern, mode);
}

bool haveSecretKey(Session& s, const std::string& fingerprint) {
    Ring secret = s.home.secretSide();
    return !findKeys(s, secret, fingerprint).keys.empty();
}

std::optional<KeyInfo> chooseSigner(Session& s) {
    Ring secret = s.home.secretSide();
    std::string wanted = s.settings.signerName();
    KeyQuery q = findKeys(s, secret, wanted);
    const KeyInfo* pick = pickSigner(q.keys, !wanted.empty());
    if (!pick) {
        if (!wanted.empty())
            s.say("\nKey matching userid '" + wanted + "' not found in file '" + secret.display +
                  "'.\n");
        else
            s.say("\nNo secret key in '" + secret.display +
                  "': generate one with pgp -kg first.\n");
        return std::nullopt;
    }
    return *pick;
}

} // namespace pgpengine
