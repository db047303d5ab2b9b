// Keys as gpg lists them with --with-colons, read into the neutral key model.
#pragma once

#include "engine/keys/keyinfo.h"

#include <string>
#include <vector>

namespace pgpengine {

std::vector<KeyInfo> parseKeyList(const std::string& colons);

// The text parseKeyList gives for a user ID of these bytes. gpg writes NUL,
// backspace, newline, vertical tab, form feed and carriage return as \0,
// \b, \n, \v, \f and \r, which stay as they are written; every other
// escape (\xNN: other control bytes, DEL, the colon, the backslash) reads
// back as its byte.
std::string userIdAsParsed(const std::string& bytes);

} // namespace pgpengine
