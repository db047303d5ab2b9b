// Armour sent in parts (letter.as1, letter.as2 ...), as ARMORLINES writes
// it, read back whole: by the commands that read messages and key files.
#pragma once

#include "engine/commands/session.h"
#include "engine/packets/armorparts.h"

#include <string>

namespace pgpengine {

// "letter.as1" (or "letter.asc") gives "letter", the name the parts share.
std::string partStem(const std::string& path);

// Whether the file at `path` holds the first part of a split message.
bool holdsFirstArmorPart(const std::string& path);

// The block whose first part is in the file at `path` (`name` to the user),
// written whole into the new file `joined`. Each further part is looked for
// in that file first, then in the file beside it (letter.as2, letter.as3
// ...), which is read only when it is a regular file. Each part is read
// once and a line at a time. False (said) when a part is missing or
// refused, or the parts do not fit together.
bool joinArmorPartFiles(Session& s, const std::string& name, const std::string& path,
                        const std::string& joined);

} // namespace pgpengine
