#include "engine/commands/homerings.h"

#include "engine/io/files.h"
#include "engine/io/naming.h"
#include "engine/packets/ringfile.h"

#include <cerrno>
#include <string_view>
#include <unordered_set>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pgpengine {
namespace {

const unsigned kPublicMode = 0644;
const unsigned kSecretMode = 0600;

std::string contentOf(const std::string& path) {
    return readFile(path).value_or("");
}

// Held while the rings are read, merged and renamed into place: two runs at
// once would otherwise each rename a ring read before the other's rename,
// and the key the other added would be lost. The lock is on the directory
// that holds pubring.pgp (where the new rings are renamed in), so that no
// file is left behind for it; gpg's own locks are files of their own.
class RingsLock {
public:
    explicit RingsLock(const std::string& ring)
        : fd_(::open(dirName(ring).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Without the lock the rings are still brought into line, as before.
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~RingsLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RingsLock(const RingsLock&) = delete;
    RingsLock& operator=(const RingsLock&) = delete;

private:
    int fd_;
};

} // namespace

HomeRings::HomeRings(Session& s) : s_(s), apart_(s.backend.ringApart()) {
    if (apart_.empty())
        return;
    RingsLock lock(s_.home.publicRing());
    takeIn();
}

std::optional<std::vector<RingBlock>> HomeRings::blocksOf(const std::string& content,
                                                          ReadRing& read) {
    if (content != read.content || !read.blocks)
        return splitRing(content);
    return std::move(read.blocks); // each ring is taken in and published once
}

void HomeRings::takeIn() {
    publicRead_.content = contentOf(s_.home.publicRing());
    publicRead_.blocks = splitRing(publicRead_.content);
    const auto& ring = publicRead_.blocks;
    if (!ring) {
        apart_.clear(); // not a ring the engine can read: left as it is
        return;
    }
    for (const RingBlock& b : *ring)
        if (b.pgp2())
            pgp2AtStart_.push_back(b);
    madeNow_ = !exists(apart_);
    std::string current = contentOf(apart_);
    auto held = splitRing(current);
    const bool heldIsRing = held.has_value();
    if (!held)
        held.emplace();
    std::unordered_set<std::string_view> known;
    for (const RingBlock& h : *held)
        known.insert(h.keyBody);
    std::string added;
    for (const RingBlock& b : *ring)
        if (b.newer() && !known.count(b.keyBody))
            added += b.raw;
    if (madeNow_ || !added.empty())
        replaceFile(apart_, current + added, kSecretMode);
    atStart_ = contentOf(apart_);
    if (heldIsRing && atStart_ == current)
        apartRead_ = {std::move(current), std::move(held)};
}

void HomeRings::publish() {
    if (apart_.empty())
        return;
    RingsLock lock(s_.home.publicRing());
    publishPublic();
    if (secretKeysMayHaveChanged())
        publishSecretStubs();
}

void HomeRings::publishPublic() {
    const std::string& path = s_.home.publicRing();
    const std::string now = contentOf(path);
    auto ring = blocksOf(now, publicRead_);
    auto newer = blocksOf(contentOf(apart_), apartRead_);
    if (!ring || !newer)
        return;
    // GnuPG 1.4 writes no trust packet after a key or user ID; PGP 2.x's
    // own blocks get theirs back.
    for (RingBlock& b : *ring) {
        if (!b.pgp2())
            continue;
        const RingBlock* before = nullptr;
        for (const RingBlock& old : pgp2AtStart_)
            if (old.keyBody == b.keyBody)
                before = &old;
        b.raw = withPgp2TrustPackets(b, before);
    }
    std::string merged = mergeNewerKeys(*ring, *newer);
    if (merged != now && !(now.empty() && merged.empty() && !exists(path)))
        replaceFile(path, merged, kPublicMode);
}

bool HomeRings::secretKeysMayHaveChanged() const {
    if (madeNow_ || contentOf(apart_) != atStart_)
        return true;
    if (!exists(s_.home.secretRing()) && !atStart_.empty())
        return true;
    // Secret keys come and go without their public keys at -ka and -kr.
    const char command = s_.settings.keyCommand;
    return s_.settings.action == Action::Keys && (command == 'a' || command == 'r');
}

void HomeRings::publishSecretStubs() {
    KeyQuery own = s_.backend.listKeys(s_.home.secretSide(), "", ListMode::Keys);
    if (!own.started || !own.ok)
        return;
    std::vector<std::string> stubs;
    for (const KeyInfo& k : own.keys) {
        GpgResult exported = s_.backend.exportKey(s_.home.defaultRing(), k.fingerprint, false);
        auto blocks = exported.exitStatus == 0 ? splitRing(exported.output) : std::nullopt;
        if (!blocks || blocks->empty())
            return; // a stub missing would look like a key removed: change nothing
        if (auto stub = secretStub(blocks->front()))
            stubs.push_back(*stub);
    }
    const std::string& path = s_.home.secretRing();
    const std::string now = contentOf(path);
    auto ring = splitRing(now);
    if (!ring)
        return;
    std::string merged = withSecretStubs(*ring, stubs);
    if (merged != now)
        replaceFile(path, merged, kSecretMode);
}

} // namespace pgpengine
