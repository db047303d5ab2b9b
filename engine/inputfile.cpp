#include "engine/inputfile.h"

#include "engine/armor.h"
#include "engine/files.h"

namespace pgpengine {

InputFile inspect(const std::string& path) {
    InputFile in;
    in.path = path;
    in.text = readFile(path).value_or("");
    auto block = findArmor(in.text);
    if (!block) {
        in.binary = in.text;
        in.content = classify(in.binary);
        return in;
    }
    if (block->label == "SIGNED MESSAGE") {
        in.clearSigned = true;
        in.content = Content::SignedMessage;
    } else if (block->label == "PUBLIC KEY BLOCK" || block->label == "PRIVATE KEY BLOCK" ||
               block->label == "SECRET KEY BLOCK") {
        in.binary = block->data;
        in.content = Content::KeyFile;
    } else {
        in.binary = block->data;
        in.content = classify(in.binary);
    }
    return in;
}

} // namespace pgpengine
