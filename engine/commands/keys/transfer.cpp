// -ka and -kx: bringing keys into a ring and taking them out.
#include "engine/backend/diagnostics.h"
#include "engine/commands/armorfiles.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/messages.h"
#include "engine/io/files.h"
#include "engine/io/temporaries.h"
#include "engine/commands/keys/keys.h"
#include "engine/commands/pgp2.h"
#include "engine/io/naming.h"
#include "engine/packets/armor.h"
#include "engine/packets/armorparts.h"
#include "engine/packets/keyblocks.h"

#include <cstdlib>

namespace pgpengine {
namespace {

// Keys the import brought in that are not yet certified well enough.
std::vector<KeyInfo> uncertifiedNewKeys(Session& s, const ImportOutcome& import, const Ring& ring) {
    std::vector<KeyInfo> keys;
    for (const auto& fingerprint : import.addedKeys) {
        KeyQuery q = findKeys(s, ring, fingerprint);
        for (auto& k : q.keys)
            if (!k.fullyValid() && !haveSecretKey(s, k.fingerprint))
                keys.push_back(k);
    }
    return keys;
}

void addTo(ImportOutcome& sum, const ImportOutcome& more) {
    sum.newUserIds.insert(sum.newUserIds.end(), more.newUserIds.begin(), more.newUserIds.end());
    sum.considered += more.considered;
    sum.skippedV3 += more.skippedV3;
    sum.newKeys += more.newKeys;
    sum.newUids += more.newUids;
    sum.newSignatures += more.newSignatures;
    sum.newRevocations += more.newRevocations;
    sum.newSecretKeys += more.newSecretKeys;
    sum.addedKeys.insert(sum.addedKeys.end(), more.addedKeys.begin(), more.addedKeys.end());
    sum.secretKeys.insert(sum.secretKeys.end(), more.secretKeys.begin(), more.secretKeys.end());
}

// A secret key brought in, with the side that took it.
struct BroughtSecretKey {
    Backend* side;
    std::string fingerprint;
};

void noteSecretKeys(Backend& side, const ImportOutcome& import,
                    std::vector<BroughtSecretKey>& secretKeys) {
    for (const auto& fingerprint : import.secretKeys)
        secretKeys.push_back({&side, fingerprint});
}

// The file's PGP 2.x keys go to GnuPG 1.4's side, the rest to GnuPG 2 (a
// ring file named for them takes both kinds, each side writing its own);
// `import` tells of both, `secretKeys` which side took each secret key. The
// result is GnuPG 2's, or 1.4's when the file holds only PGP 2.x keys.
GpgResult importBothSides(Session& s, const std::string& file, const Ring& target,
                          ImportOutcome& import, std::vector<BroughtSecretKey>& secretKeys) {
    auto sorted = isRegularFile(file) ? sortKeyBlocks(readBinary(inspect(file))) : std::nullopt;
    if (!sorted || sorted->pgp2Keys == 0) {
        GpgResult r = s.backend.importKeys(file, target);
        import = importOutcome(r.log);
        noteSecretKeys(s.backend, import, secretKeys);
        return r;
    }
    TempDir parts;
    const std::string old = parts.file("pgp2.pgp"), newer = parts.file("newer.pgp");
    GpgResult r;
    if (!parts.ok() || !writeFile(old, sorted->pgp2) || !writeFile(newer, sorted->newer)) {
        reportWriteFailure(s, parts.ok() ? old : std::string("a temporary file"));
        r.started = true; // told why already
        return r;
    }
    GpgResult fromOld = s.pgp2.importKeys(old, target);
    if (fromOld.started) {
        notePgp2Weakness(s, sorted->pgp2Bits);
        import = importOutcome(fromOld.log);
        noteSecretKeys(s.pgp2, import, secretKeys);
    } else {
        noteGpg1Missing(s);
        import.skippedV3 = sorted->pgp2Keys;
    }
    if (sorted->newerKeys == 0) {
        fromOld.started = true; // GnuPG 2 had nothing to do: no failure to start
        return fromOld;
    }
    r = s.backend.importKeys(newer, target);
    const ImportOutcome fromNewer = importOutcome(r.log);
    addTo(import, fromNewer);
    noteSecretKeys(s.backend, fromNewer, secretKeys);
    return r;
}

} // namespace

int addKeyFile(Session& s, const std::string& file, const Ring& ring) {
    s.say("\nLooking for new keys...\n");
    Ring target = ring.kind == Ring::Secret ? s.home.defaultRing() : ring;
    ImportOutcome import;
    std::vector<BroughtSecretKey> secretKeys;
    GpgResult r = importBothSides(s, file, target, import, secretKeys);
    if (!gpgStarted(s, r))
        return kExitGeneric;
    for (const auto& userId : import.newUserIds)
        s.say("New key: " + userId + "\n");
    if (import.skippedV3 > 0)
        s.say(std::to_string(import.skippedV3) +
              " PGP 2.x key(s) skipped: GnuPG cannot use keys of that old format.\n");
    if (r.exitStatus != 0 && mentionsWriteFailure(r.errors)) {
        s.say("\nError: the keys could not be added to '" + target.display + "'.\n");
        reportGpgFailure(s, r);
        return kExitKeyAdd;
    }
    if (import.considered == 0 && import.skippedV3 == 0) {
        s.say("\nError: no keys found in '" + s.inputName(file) + "'.\n");
        reportGpgFailure(s, r);
        return kExitKeyAdd;
    }
    s.say("\nChecking signatures...\n");
    if (import.newKeys + import.newUids + import.newSignatures + import.newRevocations +
            import.newSecretKeys ==
        0) {
        s.say("\nNo new keys or signatures in keyfile.\n");
        return kExitOk;
    }
    s.say("\nKeyfile contains:\n" + std::to_string(import.newKeys) + " new key(s)\n" +
          std::to_string(import.newSignatures) + " new signatures(s)\n" +
          std::to_string(import.newUids) + " new user ID(s)\n" +
          std::to_string(import.newRevocations) + " new revocation(s)\n");
    if (import.newSecretKeys)
        s.say(std::to_string(import.newSecretKeys) + " new secret key(s)\n");
    // Secret keys brought in are the user's own: trust them as PGP did.
    for (const auto& key : secretKeys)
        key.side->setOwnerTrust(key.fingerprint, OwnerTrust::Ultimate);
    if (target.kind != Ring::Public || s.console.batch())
        return kExitOk;
    auto uncertified = uncertifiedNewKeys(s, import, target);
    if (uncertified.empty() ||
        !s.console.confirm("\nOne or more of the new keys are not fully certified.\n"
                           "Do you want to certify any of these keys yourself (y/N)? ",
                           false))
        return kExitOk;
    for (const auto& key : uncertified) {
        s.say("\n" + describeKey(key));
        if (s.console.confirm("Do you want to certify this key yourself (y/N)? ", false))
            certifyKey(s, key);
    }
    return kExitOk;
}

int runKeyAdd(Session& s) {
    // Keys are listed, then added: read twice.
    if (s.settings.filter) { // -kaf [ring]: the keys come in on standard input
        if (!inputReadWhole(s, s.standardInput))
            return kExitKeyAdd;
        return addKeyFile(s, s.standardInput, ringOperand(s, 0));
    }
    if (s.settings.operands.empty()) {
        s.say("\nNo key file given.\n");
        return kExitKeyFileMissing;
    }
    const std::string& name = s.settings.operands[0];
    auto file = findInput(name, [](const std::string& p) { return isReadableKind(p); });
    if (!file) {
        s.say("\nKey file '" + name + "' does not exist.\n");
        return kExitKeyFileMissing;
    }
    auto readable = readableInput(s, *file);
    if (!readable)
        return kExitKeyFileMissing;
    if (!inputReadWhole(s, *readable))
        return kExitKeyAdd;
    if (!armorNeedsTakingApart(*readable))
        return addKeyFile(s, *readable, ringOperand(s, 1));
    // Keys sent in armour parts (keys.as1, keys.as2 ...) come in whole.
    if (!holdsFirstArmorPart(*readable))
        return addKeyFile(s, *readable, ringOperand(s, 1));
    TempDir work;
    const std::string whole = work.file("keys.asc");
    if (!work.ok()) {
        reportWriteFailure(s, whole);
        return kExitKeyAdd;
    }
    if (!joinArmorPartFiles(s, *file, *readable, whole))
        return kExitKeyAdd;
    return addKeyFile(s, whole, ringOperand(s, 1));
}

namespace {

// The keys -kx takes: the one matching the user id, or with the empty user
// id (PGP's null user id) every key on the ring.
std::vector<KeyInfo> keysToExtract(Session& s, const Ring& ring, const std::string& wanted) {
    if (!wanted.empty()) {
        auto key = findOneKey(s, ring, wanted);
        return key ? std::vector<KeyInfo>{*key} : std::vector<KeyInfo>{};
    }
    KeyQuery q = findKeys(s, ring, "");
    if (q.keys.empty() && q.started)
        s.say("\nKey ring '" + ring.display + "' holds no keys.\n");
    return q.keys;
}

// The keys in OpenPGP's form, armoured when asked; nullopt (said) when one
// cannot be had.
std::optional<std::string> exportKeys(Session& s, const Ring& ring,
                                      const std::vector<KeyInfo>& keys, bool armored) {
    bool one = keys.size() == 1;
    std::string all;
    for (const auto& key : keys) {
        GpgResult r = s.sideOf(key).exportKey(ring, key.fingerprint, armored && one);
        if (!gpgStarted(s, r))
            return std::nullopt;
        if (r.exitStatus != 0 || r.output.empty()) {
            s.say("\nKey extraction failed.\n");
            reportGpgFailure(s, r);
            return std::nullopt;
        }
        all += r.output;
    }
    if (one || !armored)
        return all;
    // Several keys in one block, as one key file.
    return armor(all, ring.kind == Ring::Secret ? "PRIVATE KEY BLOCK" : "PUBLIC KEY BLOCK");
}

// Writes the key file `file` after PGP's overwrite question, armour in
// ARMORLINES parts (keys.as1, keys.as2 ...) when it does not fit in one;
// the names written, none when nothing was (said).
std::vector<std::string> writeKeyFile(Session& s, const std::string& file, const std::string& data,
                                      bool armored) {
    OutputFile out(s);
    if (armored)
        out.splitArmor(s.settings.armorLines);
    if (!out.choose(file) || !out.makeTemporary() || !out.fill(data) || !out.publish())
        return {};
    if (!out.parts().empty())
        return out.parts();
    return {out.name()};
}

// The file extracted keys go to: "-" for standard output, the operand, or
// what the user types, with PGP's extension; empty when none is given.
std::string extractionFile(Session& s, const std::vector<KeyInfo>& keys, bool toStdout,
                           bool armored) {
    if (toStdout)
        return "-";
    std::string file;
    if (s.settings.operands.size() > 1) {
        file = s.settings.operands[1];
    } else if (auto typed =
                   s.console.ask(keys.size() == 1 ? "\nExtract the above key into which file? "
                                                  : "\nExtract the above keys into which file? ")) {
        file = *typed;
    }
    return file.empty() ? file : withDefaultExtension(file, armored ? ".asc" : ".pgp");
}

// Of `keys`, those the key file does not hold yet.
std::vector<KeyInfo> keysNotInFile(Session& s, const std::string& file,
                                   const std::vector<KeyInfo>& keys) {
    Ring existing{Ring::File, absolutePath(file), file};
    std::vector<KeyInfo> fresh;
    auto present = findKeys(s, existing, "").keys;
    for (const auto& key : keys) {
        bool there = false;
        for (const auto& k : present)
            there = there || k.fingerprint == key.fingerprint;
        if (!there)
            fresh.push_back(key);
    }
    return fresh;
}

} // namespace

int runKeyExtract(Session& s) {
    if (s.settings.operands.empty()) {
        s.say(messages::kNoUserId);
        return kExitKeyExtract;
    }
    // -kxf user_id [ring]: the key goes to standard output.
    const bool toStdout = s.settings.filter;
    Ring ring = ringOperand(s, toStdout ? 1 : 2);
    bool armored = s.settings.armor;
    s.say("\nExtracting from key ring: '" + ring.display + "', userid \"" + s.settings.operands[0] +
          "\".\n");
    std::vector<KeyInfo> keys = keysToExtract(s, ring, s.settings.operands[0]);
    if (keys.empty())
        return kExitKeyExtract;
    for (const auto& key : keys)
        s.say("\n" + describeKey(key));
    std::string file = extractionFile(s, keys, toStdout, armored);
    if (file.empty())
        return kExitKeyExtract;

    bool append = !toStdout && exists(file) && !armored;
    if (append) {
        // A binary key file grows: concatenated key blocks are a valid key
        // file. Keys already in it are not added again.
        std::vector<KeyInfo> fresh = keysNotInFile(s, file, keys);
        if (fresh.empty()) {
            s.say(keys.size() == 1 ? "\nKey is already in file '" + file + "'.\n"
                                   : "\nThe keys are already in file '" + file + "'.\n");
            return kExitKeyExtract;
        }
        keys = fresh;
    }
    auto data = exportKeys(s, ring, keys, armored);
    if (!data)
        return kExitKeyExtract;
    if (toStdout) {
        fflush(s.console.out());
        if (writeStandardOutput(*data))
            return kExitOk;
        reportWriteFailure(s, "-");
        return kExitKeyExtract;
    }
    std::vector<std::string> written = {file};
    if (append) {
        if (!appendFile(file, *data)) {
            reportWriteFailure(s, file);
            return kExitKeyExtract;
        }
    } else {
        written = writeKeyFile(s, file, *data, armored);
        if (written.empty())
            return kExitKeyExtract;
    }
    std::string names = "'" + written.front() + "'";
    for (size_t n = 1; n < written.size(); ++n)
        names += ", '" + written[n] + "'";
    const std::string where = (written.size() == 1 ? " to file " : " to files ") + names + ".\n";
    s.say(keys.size() == 1 ? "\nKey extracted" + where
                           : "\n" + std::to_string(keys.size()) + " keys extracted" + where);
    return kExitOk;
}

} // namespace pgpengine
