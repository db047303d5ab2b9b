// The one output step of a command that writes a file: the name (PGP's
// overwrite question), a temporary file beside it for gpg to write, then the
// result published by rename (or copied to standard output for "-"), PGP's
// announcement, and the -w wipe of the input.
#pragma once

#include "engine/commands/session.h"

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

// The name to write: asks before overwriting (unless +force), asks for a new
// name on "no"; nullopt in batch mode without +force or when given up. A name
// the sender chose (`fromSender`) never overwrites a file without asking,
// +force or not: a message must not pick which of the user's files it replaces.
std::optional<std::string> confirmOutput(Session& s, const std::string& name,
                                         bool fromSender = false);

// Writes gpg's result into place: moves `temp` to `target`, or copies it to
// standard output for "-".
bool deliver(Session& s, const std::string& temp, const std::string& target);

class OutputFile {
public:
    explicit OutputFile(Session& s) : s_(s) {}
    ~OutputFile(); // an unpublished temporary file goes
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Settles the name with PGP's overwrite question; false when given up.
    bool choose(const std::string& name, bool fromSender = false);
    // Makes the temporary file gpg writes, beside the output; false (said)
    // when there is no room for one.
    bool makeTemporary();
    // Whether gpg failed to write the temporary file (a full disk); said,
    // with why, when it did.
    bool gpgCouldNotWrite(const GpgResult& r);
    // Writes `data` into the temporary file; false (said) when it cannot.
    bool fill(const std::string& data);
    // Takes over a temporary file already written.
    void adopt(const std::string& temporary) { temp_ = temporary; }

    const std::string& name() const { return name_; }
    const std::string& temporary() const { return temp_; }
    bool toStdout() const { return name_ == "-"; }

    // ARMORLINES: armour published in parts of at most `lines` lines,
    // NAME.as1, NAME.as2 ..., when it does not fit in one.
    void splitArmor(int lines) { armorLines_ = lines; }
    // The parts published, in order; empty when the result went whole.
    const std::vector<std::string>& parts() const { return partNames_; }

    // Moves the result into place; false (said) when it cannot be written.
    bool publish();
    // "<label><name>" on a line of its own, unless the data went to
    // standard output.
    void announce(const std::string& label);

private:
    bool publishParts(const std::vector<std::string>& parts);

    Session& s_;
    std::string name_;
    std::string temp_;
    int armorLines_ = 0;
    std::vector<std::string> partNames_; // the files written, when in parts
};

// The name of part `n` of armour written as `name`: letter.asc gives
// letter.as1, letter.as2 ...
std::string armorPartName(const std::string& name, int n);

// -w: wipes `input` now that its result is in `output`, unless that is the
// same file (same device and inode, however the names are spelt).
void wipeInput(Session& s, const std::string& input, const std::string& output);

} // namespace pgpengine
