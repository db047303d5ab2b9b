#include "engine/backend/gpgoptions.h"

namespace pgpengine {

std::vector<std::string> pgpTrustOptions(const TrustThresholds& trust) {
    return {"--trust-model",      "pgp",
            "--completes-needed", std::to_string(trust.completesNeeded),
            "--marginals-needed", std::to_string(trust.marginalsNeeded),
            "--max-cert-depth",   std::to_string(trust.maxCertDepth)};
}

std::vector<std::string> trustOptions(const TrustThresholds& trust, const GpgCall& call) {
    if (call.everyKeyValid)
        return {"--trust-model", "always"};
    return pgpTrustOptions(trust);
}

std::vector<std::string> outputStyleOptions(const OutputStyle& style) {
    std::vector<std::string> options;
    if (!style.comment.empty())
        options.insert(options.end(), {"--comment", style.comment});
    if (!style.compress)
        options.insert(options.end(), {"--compress-level", "0"});
    if (style.verbosity == 0)
        options.push_back("--quiet");
    else if (style.verbosity > 1)
        options.push_back("--verbose");
    return options;
}

void addAnswerPipes(std::vector<std::string>& args, const ChildPipes& pipes) {
    if (pipes.passphrase >= 0)
        args.insert(args.end(), {"--passphrase-fd", std::to_string(pipes.passphrase)});
    if (pipes.command >= 0)
        args.insert(args.end(), {"--command-fd", std::to_string(pipes.command)});
}

} // namespace pgpengine
