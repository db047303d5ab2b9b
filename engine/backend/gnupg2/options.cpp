#include "engine/backend/gnupg2/options.h"

#include "engine/backend/gpgoptions.h"

namespace pgpengine {

std::vector<std::string> gnupg2HomeOptions(const std::string& gnupgDir, const Ring& ring) {
    return {"--homedir",
            gnupgDir,
            "--no-default-keyring",
            "--keyring",
            "gnupg-ring:" + ring.path,
            "--no-greeting",
            "--no-auto-key-retrieve"};
}

Preamble gnupg2Preamble(const std::string& gnupgDir, const Ring& ring, const TrustThresholds& trust,
                        const OutputStyle& style) {
    std::vector<std::string> home = gnupg2HomeOptions(gnupgDir, ring);
    std::vector<std::string> output = outputStyleOptions(style);
    return [home, trust, output](const GpgCall& call, const ChildPipes& pipes) {
        std::vector<std::string> args = home;
        auto trustModel = trustOptions(trust, call);
        args.insert(args.end(), trustModel.begin(), trustModel.end());
        args.insert(args.end(), output.begin(), output.end());
        // Pass phrases come from us, never from a pinentry window.
        args.insert(args.end(), {"--no-tty", "--status-fd", std::to_string(pipes.status),
                                 "--pinentry-mode", "loopback"});
        if (call.batch)
            args.push_back("--batch");
        addAnswerPipes(args, pipes);
        return args;
    };
}

} // namespace pgpengine
