// ASCII radix-64 ("armour"): reading a block out of a text, as a whole or as
// a stream, and writing one.
#pragma once

#include "engine/packets/source.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pgpengine {

struct ArmorBlock {
    std::string label; // "MESSAGE", "PUBLIC KEY BLOCK", "SIGNATURE", "SIGNED MESSAGE", ...
    std::string data;  // decoded bytes; empty for "SIGNED MESSAGE"
};

// Reads armour blocks out of a text of any size, decoding a block's body as
// it is read.
class ArmorReader {
public:
    explicit ArmorReader(ByteSource& text);
    ~ArmorReader();
    ArmorReader(const ArmorReader&) = delete;
    ArmorReader& operator=(const ArmorReader&) = delete;

    // Moves to the next "-----BEGIN PGP ...-----" line (with `label`, when
    // one is given) and past the block's header lines; false when there is none.
    bool find(const std::string& label = "");
    const std::string& label() const { return label_; }
    // The found block's decoded bytes (none for "SIGNED MESSAGE"); a
    // character outside radix-64 sets failed().
    ByteSource& data();
    // Whether the text ended inside the block, before its checksum or END
    // line: a message cut off (data() fails then too).
    bool cutOff() const;

private:
    class Decoder;
    LineReader lines_;
    std::string label_;
    std::unique_ptr<Decoder> decoder_;
};

// The first armour block of `text` (or the first with `label`), decoded.
std::optional<ArmorBlock> findArmor(const std::string& text, const std::string& label = "");

// The first block of the file at `path` with `label`, decoded, when it is at
// most `maxBytes` long.
std::optional<std::string> findArmorInFile(const std::string& path, const std::string& label,
                                           size_t maxBytes);

std::string armor(const std::string& data, const std::string& label);

// What armor() gives for all that `data` yields, handed to `sink` a piece at
// a time instead of held whole; false when `data` fails or `sink` does.
bool armorStream(ByteSource& data, const std::string& label,
                 const std::function<bool(const std::string&)>& sink);

std::optional<std::string> base64Decode(const std::string& text);

} // namespace pgpengine
