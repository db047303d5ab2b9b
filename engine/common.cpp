#include "engine/common.h"

#include "engine/exitcodes.h"
#include "engine/files.h"
#include "engine/naming.h"

#include <cstdio>
#include <unistd.h>

namespace pgpengine {

std::optional<std::string> findInputFile(Session& s, const std::string& name, bool withExtensions) {
    std::optional<std::string> found;
    if (withExtensions)
        found = findInput(name, [](const std::string& p) { return isRegularFile(p); });
    else if (isRegularFile(name))
        found = name;
    if (!found)
        s.say("\nFile '" + name + "' does not exist.\n");
    return found;
}

std::optional<std::string> commandInputFile(Session& s, bool withExtensions, int& status) {
    if (s.cmd.operands.empty()) {
        s.say("\nNo file name given.\n");
        status = kExitBadArguments;
        return std::nullopt;
    }
    auto found = findInputFile(s, s.cmd.operands[0], withExtensions);
    if (!found)
        status = kExitFileNotFound;
    return found;
}

std::optional<std::string> confirmOutput(Session& s, const std::string& name, bool fromSender) {
    std::string current = name;
    for (int round = 0; round < 10; ++round) {
        // A device or pipe ("-o /dev/null") is a destination, not a file to lose.
        bool special = exists(current) && !isRegularFile(current);
        if (current == "-" || !exists(current) || special || (s.cmd.force && !fromSender))
            return current;
        if (s.console.batch()) {
            s.say("\nOutput file '" + current + "' already exists.\n");
            return std::nullopt;
        }
        if (s.console.confirm("\nOutput file '" + current + "' already exists.  Overwrite (y/N)? ",
                              false))
            return current;
        auto next = s.console.ask("\nEnter new file name: ");
        if (!next || next->empty())
            return std::nullopt;
        current = *next;
        fromSender = false;
    }
    return std::nullopt;
}

KeyQuery findKeys(Session& s, const Ring& ring, const std::string& pattern, ListMode mode) {
    KeyQuery q;
    GpgCall call;
    call.captureOutput = true;
    call.args = {"--with-colons", "--fixed-list-mode"};
    if (mode == ListMode::Fingerprints)
        call.args.push_back("--with-fingerprint");
    bool filterHere = ring.kind == Ring::File;
    if (filterHere) {
        if (mode == ListMode::Signatures)
            call.args.push_back("--with-sig-list");
        if (mode == ListMode::CheckedSignatures)
            call.args.push_back("--with-sig-check");
        call.args.insert(call.args.end(), {"--show-keys", "--", ring.path});
    } else {
        const char* list = ring.kind == Ring::Secret             ? "--list-secret-keys"
                           : mode == ListMode::Signatures        ? "--list-sigs"
                           : mode == ListMode::CheckedSignatures ? "--check-sigs"
                                                                 : "--list-keys";
        call.args.push_back(list);
        call.args.push_back("--");
        if (!pattern.empty())
            call.args.push_back(pattern);
    }
    GpgResult r = s.gpg().run(call);
    if (!gpgStarted(s, r)) {
        q.ok = false;
        return q;
    }
    // gpg returns 2 when nothing matches; that is an empty answer here.
    for (auto& k : parseKeyList(r.output))
        if (!filterHere || pattern.empty() || keyMatches(k, pattern))
            q.keys.push_back(std::move(k));
    if (filterHere && r.exitStatus != 0 && q.keys.empty())
        q.ok = false;
    return q;
}

bool haveSecretKey(Session& s, const std::string& fingerprint) {
    Ring secret{Ring::Secret, s.home.publicRing(), "secring.pgp"};
    return !findKeys(s, secret, fingerprint).keys.empty();
}

std::optional<KeyInfo> chooseSigner(Session& s) {
    Ring secret{Ring::Secret, s.home.publicRing(), "secring.pgp"};
    std::string wanted = s.cmd.userId ? *s.cmd.userId : s.cmd.myName.value_or("");
    KeyQuery q = findKeys(s, secret, wanted);
    const KeyInfo* pick = nullptr;
    for (const auto& k : q.keys) {
        if (k.revoked() || k.expired() || k.disabled())
            continue;
        if (!wanted.empty()) {
            pick = &k;
            break;
        }
        pick = &k; // without -u: the most recently added key, which gpg lists last
    }
    if (!pick) {
        if (!wanted.empty())
            s.say("\nKey matching userid '" + wanted + "' not found in file 'secring.pgp'.\n");
        else
            s.say("\nNo secret key in 'secring.pgp': generate one with pgp -kg first.\n");
        return std::nullopt;
    }
    return *pick;
}

std::string describeKey(const KeyInfo& key) {
    return "Key for user ID: " + key.primaryUserId() + "\n" + std::to_string(key.bits) +
           "-bit key, key ID " + key.shortId() + ", created " + pgpDate(key.created) + "\n";
}

bool deliver(Session& s, const std::string& temp, const std::string& target) {
    if (target != "-")
        return publish(temp, target);
    auto data = readFile(temp);
    unlink(temp.c_str());
    if (!data)
        return false;
    fflush(s.console.out());
    size_t done = 0;
    while (done < data->size()) {
        ssize_t n = write(1, data->data() + done, data->size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace pgpengine
