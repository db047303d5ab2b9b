// The options GnuPG 1.4 and 2.2 spell alike, for each backend's preamble.
#pragma once

#include "engine/backend/backend.h"
#include "engine/backend/process.h"

#include <string>
#include <vector>

namespace pgpengine {

// PGP's web of trust with `trust`'s thresholds.
std::vector<std::string> pgpTrustOptions(const TrustThresholds& trust);

// The one trust model of a call: PGP's, or every key valid.
std::vector<std::string> trustOptions(const TrustThresholds& trust, const GpgCall& call);

// The armour comment, compression and verbosity the settings ask for.
std::vector<std::string> outputStyleOptions(const OutputStyle& style);

// The pipes a call answers on: pass phrases and questions, when it has them.
void addAnswerPipes(std::vector<std::string>& args, const ChildPipes& pipes);

} // namespace pgpengine
