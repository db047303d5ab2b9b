#include "engine/packets/inspect.h"

#include "engine/packets/armor.h"
#include "engine/packets/walker.h"

namespace pgpengine {
namespace {

// The decoded body of a file's first armour block.
class ArmoredFile : public ByteSource {
public:
    explicit ArmoredFile(const std::string& path) : file_(path), armor_(file_) {
        found_ = file_.isOpen() && armor_.find();
    }
    size_t read(char* buf, size_t n) override {
        if (!found_)
            return 0;
        size_t got = armor_.data().read(buf, n);
        if (got == 0 && (armor_.data().failed() || file_.failed()))
            fail();
        return got;
    }
    bool cutOff() const { return armor_.cutOff(); }
    const std::string& label() const { return armor_.label(); }

private:
    FileSource file_;
    ArmorReader armor_;
    bool found_ = false;
};

class NoBytes : public ByteSource {
public:
    size_t read(char*, size_t) override { return 0; }
};

bool isKeyLabel(const std::string& label) {
    return label == "PUBLIC KEY BLOCK" || label == "PRIVATE KEY BLOCK" ||
           label == "SECRET KEY BLOCK";
}

} // namespace

InputFile inspect(const std::string& path) {
    InputFile in;
    in.path = path;
    in.name = path;
    {
        // Binary OpenPGP data first: a binary file is never scanned for armour.
        FileSource file(path);
        if (!file.isOpen())
            return in;
        in.content = classify(file);
        if (in.content != Content::Unknown)
            return in;
    }
    FileSource file(path);
    ArmorReader armor(file);
    if (!armor.find())
        return in;
    if (armor.label() == "SIGNED MESSAGE") {
        in.clearSigned = true;
        in.content = Content::SignedMessage;
        return in;
    }
    in.armored = true;
    in.content = isKeyLabel(armor.label()) ? Content::KeyFile : classify(armor.data());
    return in;
}

std::unique_ptr<ByteSource> openBinary(const InputFile& in) {
    if (in.clearSigned)
        return std::make_unique<NoBytes>();
    if (in.armored)
        return std::make_unique<ArmoredFile>(in.path);
    return std::make_unique<FileSource>(in.path);
}

bool conventionallyEncrypted(const InputFile& in) {
    auto bytes = openBinary(in);
    WalkLimits limits;
    limits.enterCompressed = false;
    PacketWalker walk(*bytes, limits);
    bool passphraseKey = false;
    while (walk.next()) {
        switch (walk.tag()) {
        case kTagPublicKeyEncrypted:
            return false;
        case kTagSymmetricKey:
            passphraseKey = true;
            break;
        case kTagEncrypted:
        case kTagEncryptedProtected:
            return passphraseKey || walk.tag() == kTagEncrypted;
        default:
            return false;
        }
    }
    return false;
}

ArmorDamage armorDamage(const InputFile& in) {
    if (!in.armored || in.clearSigned)
        return ArmorDamage::None;
    ArmoredFile bytes(in.path);
    // The parts of a split message are joined, from the first, before it is
    // read: a part header left is a later part alone, or numbers no part.
    if (bytes.label().find(", PART ") != std::string::npos)
        return ArmorDamage::BadPart;
    char buf[65536];
    while (bytes.read(buf, sizeof buf) > 0) {
    }
    if (!bytes.failed())
        return ArmorDamage::None;
    return bytes.cutOff() ? ArmorDamage::CutOff : ArmorDamage::Damaged;
}

bool armorIntact(const InputFile& in) {
    return armorDamage(in) == ArmorDamage::None;
}

std::string readBinary(const InputFile& in) {
    return readUpTo(*openBinary(in), SIZE_MAX);
}

} // namespace pgpengine
