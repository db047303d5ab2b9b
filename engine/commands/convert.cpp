// -a F (Convert): the ASCII radix-64 form of F as F.asc; -w F: wipe only.
#include "engine/commands/commands.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/messages.h"
#include "engine/commands/output.h"
#include "engine/io/files.h"
#include "engine/io/wipe.h"
#include "engine/io/naming.h"
#include "engine/packets/armor.h"
#include "engine/packets/packets.h"
#include "engine/packets/walker.h"

#include <fcntl.h>
#include <unistd.h>

namespace pgpengine {
namespace {

std::string armorLabel(Content c) {
    switch (c) {
    case Content::KeyFile:
        return "PUBLIC KEY BLOCK";
    case Content::DetachedSignature:
        return "SIGNATURE";
    default:
        return "MESSAGE";
    }
}

// The label of the armour for the PGP data in the file at `path`: a secret
// key is told by its first packet.
std::string label(const std::string& path, Content content) {
    FileSource data(path);
    WalkLimits limits;
    limits.enterCompressed = false;
    PacketWalker walk(data, limits);
    if (walk.next() && walk.tag() == kTagSecretKey)
        return "PRIVATE KEY BLOCK";
    return armorLabel(content);
}

// The file at `from` armoured into the file at `to`, a piece at a time.
// Empty when written, else what failed: the reading or the writing.
enum class ArmorFailure { None, Reading, Writing };

ArmorFailure writeArmored(const std::string& from, const std::string& to,
                          const std::string& label) {
    FileSource data(from);
    int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return ArmorFailure::Writing;
    bool writeFailed = false;
    bool written = armorStream(data, label, [&](const std::string& text) {
        writeFailed = !writeFully(out, text.data(), text.size());
        return !writeFailed;
    });
    writeFailed = ::close(out) != 0 || writeFailed;
    if (writeFailed)
        return ArmorFailure::Writing;
    return written ? ArmorFailure::None : ArmorFailure::Reading;
}

} // namespace

int runConvert(Session& s) {
    int status = kExitOk;
    auto input = commandInputToRead(s, false, status);
    if (!input)
        return status;
    const std::string name = s.inputName(*input);
    Content content = Content::Unknown;
    {
        FileSource data(*input);
        if (!data.isOpen())
            return kExitUnknownFile;
        content = classify(data);
    }
    OutputFile out(s);
    out.splitArmor(s.settings.armorLines);
    if (!out.choose(s.settings.output ? *s.settings.output : outputName(name, OutputKind::Armor)))
        return kExitGeneric;
    if (!out.makeTemporary())
        return kExitUnknownFile;
    if (content != Content::Unknown) {
        // Already PGP data: only the transport form changes, read here.
        if (!inputReadWhole(s, *input))
            return kExitUnknownFile;
        ArmorFailure failure = writeArmored(*input, out.temporary(), label(*input, content));
        if (failure == ArmorFailure::Writing)
            reportWriteFailure(s, out.name());
        else if (failure == ArmorFailure::Reading)
            s.say("\nError: cannot read '" + name + "'.\n");
        if (failure != ArmorFailure::None)
            return kExitUnknownFile;
    } else {
        // Plain data becomes a literal packet, as PGP 2.x made it.
        GpgResult r = s.backend.armorLiteral(*input, out.temporary(), s.settings.textMode);
        if (out.gpgCouldNotWrite(r))
            return kExitUnknownFile;
        if (!gpgStarted(s, r) || r.exitStatus != 0) {
            reportGpgFailure(s, r);
            return r.started ? kExitUnknownFile : kExitGeneric;
        }
    }
    if (!out.publish())
        return kExitUnknownFile;
    out.announce(messages::kArmorFile);
    if (s.settings.wipe)
        wipeInput(s, name, out.name());
    return kExitOk;
}

int runWipe(Session& s) {
    int status = kExitOk;
    auto input = commandInputFile(s, false, status);
    if (!input)
        return status;
    if (!wipeFile(*input)) {
        s.say(messages::couldNotWipe(*input));
        return kExitUnknownFile;
    }
    s.say(messages::wiped(*input));
    return kExitOk;
}

} // namespace pgpengine
