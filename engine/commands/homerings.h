// The home's pubring.pgp and secring.pgp as PGP 2.x keeps them, holding
// every key the engine holds, for the programs that read them (PGP 2.x
// itself, a mail program's ring reader). GnuPG 1.4 works on them directly;
// GnuPG 2, which loses PGP 2.x's keys when it rewrites such a ring, keeps
// its keys apart (Backend::ringApart), and this brings the two into line:
// before a run, newer keys found only in pubring.pgp go to GnuPG 2's ring;
// after it, pubring.pgp holds GnuPG 2's keys beside PGP 2.x's, and
// secring.pgp lists each secret key GnuPG 2 holds as a stub with no secret
// part at all (the secret keys themselves stay in GnuPG 2's store).
#pragma once

#include "engine/commands/session.h"
#include "engine/packets/ringfile.h"

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

class HomeRings {
public:
    // Takes pubring.pgp's newer keys in (the whole of them on first sight).
    explicit HomeRings(Session& s);
    // Writes what changed back into pubring.pgp and secring.pgp.
    void publish();

private:
    void takeIn();
    void publishPublic();
    void publishSecretStubs();
    bool secretKeysMayHaveChanged() const;

    // A ring's content as read and its blocks: read again unchanged, it
    // need not be split again.
    struct ReadRing {
        std::string content;
        std::optional<std::vector<RingBlock>> blocks;
    };
    static std::optional<std::vector<RingBlock>> blocksOf(const std::string& content,
                                                          ReadRing& read);

    Session& s_;
    std::string apart_;                  // GnuPG 2's ring; empty: nothing to bring into line
    std::string atStart_;                // its content when the run began
    std::vector<RingBlock> pgp2AtStart_; // pubring.pgp's PGP 2.x blocks then
    bool madeNow_ = false;
    ReadRing publicRead_, apartRead_; // pubring.pgp and GnuPG 2's ring when the run began
};

} // namespace pgpengine
