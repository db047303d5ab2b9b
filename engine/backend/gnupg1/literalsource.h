// What a PGP 2.6.3 message holds inside its compression and encryption: its
// signature, when it has one, then the literal packet of a file, made here
// as gpg1 makes one in that form (old-format header, the length's form by
// the size, the mode, the name, the time), since gpg1 would put a signature
// after the data. It is made as it is read, the file a block at a time, so
// that memory stays that of a block however large the file: gpg1 compresses
// or encrypts it as it comes, with no file between the steps.
#pragma once

#include "engine/backend/gnupg1/canonicaltext.h"
#include "engine/backend/process.h"

#include <cstdint>
#include <string>

namespace pgpengine {

class LiteralSource : public InputSource {
public:
    // The literal data of the file at `path`, binary or as canonical text,
    // under `name` (truncated to 255 bytes), after `signature` (empty for
    // none). Text is read once here for its length, which the packet's
    // header gives first.
    LiteralSource(const std::string& path, const std::string& name, bool text,
                  std::string signature);
    ~LiteralSource() override;
    LiteralSource(const LiteralSource&) = delete;
    LiteralSource& operator=(const LiteralSource&) = delete;

    // Empty when the file could be opened and measured, and after the
    // reading when all of it was read; otherwise why not.
    const std::string& why() const { return why_; }

    size_t read(char* buf, size_t n) override;

private:
    bool measure();
    std::string header(const std::string& name) const;
    // The next block of the file's data into `pending_`; false at its end.
    bool nextBlock();
    void failBecause(const std::string& why);

    int fd_ = -1;
    bool text_ = false;
    uint64_t length_ = 0;   // of the literal data, as the header gives it
    uint64_t produced_ = 0; // of it, read so far
    std::string pending_;   // made, not yet taken
    size_t taken_ = 0;
    bool ended_ = false;
    CanonicalText canonical_;
    std::string why_;
};

} // namespace pgpengine
