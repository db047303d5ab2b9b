// Armour in pieces: a long block split into parts of so many lines each
// ("-----BEGIN PGP MESSAGE, PART 01/03-----"), as PGP 2.x sent long messages
// by mail, joined again for reading; and a text (a saved mail) that holds
// several armour blocks, taken apart block by block.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pgpengine {

class ByteSource;

// `block` split into parts of at most `lines` lines of radix-64 each; the
// block alone when it fits, when `lines` is 0 or when it is not armour. The
// headers go in the first part, the checksum in the last.
std::vector<std::string> splitArmor(const std::string& block, int lines);

// Part `number` of a split message found in `text`, with the count of parts;
// nullopt when there is none.
struct ArmorPart {
    int number = 0;
    int total = 0;
    std::string text; // from its BEGIN line to its END line
};
std::optional<ArmorPart> findArmorPart(const std::string& text, int number);

// The parts (in order, all of them) joined into one armour block.
std::optional<std::string> joinArmorParts(const std::vector<std::string>& parts);

// The armour blocks of `text` in order, each from its BEGIN line through its
// END line (a clear-signed message through the end of its signature).
std::vector<std::string> armorBlocks(const std::string& text);

// Where each part of a split message begins in a text (the offset of its
// BEGIN line), found in one pass: the first BEGIN line of each number that
// an END line of the same label follows, as findArmorPart takes it.
std::map<int, uint64_t> armorPartOffsets(ByteSource& text);

// Joins the parts of a split message into one armour block as they are
// read, a line at a time: memory stays that of one line, whatever the parts
// hold, and every part is read once.
class ArmorPartJoiner {
public:
    // Takes the joined block a piece at a time; false stops the joining.
    using Sink = std::function<bool(const std::string& piece)>;
    explicit ArmorPartJoiner(Sink out) : out_(std::move(out)) {}

    enum class Read {
        Part,    // read through its END line
        Missing, // no BEGIN line of the part
        Unfit,   // not of the message, without its END line, or the output failed
    };
    // Part `number` (1, then each next in turn), looked for in `text` from
    // where it stands.
    Read readPart(ByteSource& text, int number);
    // The count of parts, as part 1 gives it.
    int total() const { return total_; }
    // Ends the block with its checksum; false when the output failed.
    bool finish();

private:
    bool put(const std::string& piece);

    Sink out_;
    std::string label_, checksum_, pending_;
    int total_ = 0;
};

// Where the armour blocks of a text stand ([begin, end) of each, in order),
// found in one pass in the memory of a line: the blocks armorBlocks gives.
std::vector<std::pair<uint64_t, uint64_t>> armorBlockSpans(ByteSource& text);

// Whether the file at `path` must be read whole and taken apart: armour in
// parts, or more than one block. Only the BEGIN lines are looked at, found
// block by block; a binary OpenPGP file is told by its first byte and not
// read further.
bool armorNeedsTakingApart(const std::string& path);

} // namespace pgpengine
