// Whether data is text or binary, as PGP judges it.
#pragma once

#include <string>

namespace pgpengine {

// PGP's test: no NUL bytes and mostly printable characters, in the first
// 8 KB of `data`.
bool looksLikeText(const std::string& data);
// The same test on the start of the file at `path`, which is not read
// further; false when it cannot be read.
bool fileLooksLikeText(const std::string& path);

} // namespace pgpengine
