#include "engine/backend/gnupg1/options.h"

#include "engine/backend/gpgoptions.h"
#include "engine/io/ownership.h"

#include <sys/stat.h>

namespace pgpengine {

std::string gnupg1Dir(const PgpHome& home) {
    return home.dir() + "/gnupg1";
}

std::string formerPublicRing(const std::string& dir) {
    return dir + "/pubring.gpg";
}

std::string formerSecretRing(const std::string& dir) {
    return dir + "/secring.gpg";
}

bool prepareGnupg1Home(const std::string& dir, std::string& error) {
    // Its trust data and random seed are here.
    return makePrivateFolder(dir, error);
}

Preamble gnupg1Preamble(const std::string& dir, const TrustThresholds& trust,
                        const OutputStyle& style, const std::string& publicRing,
                        const std::string& secretRing) {
    std::vector<std::string> home = {"--homedir",
                                     dir,
                                     "--no-default-keyring",
                                     "--keyring",
                                     publicRing,
                                     "--secret-keyring",
                                     secretRing,
                                     "--no-greeting",
                                     "--no-auto-key-retrieve",
                                     "--allow-weak-digest-algos",
                                     "--allow-non-selfsigned-uid"};
    std::vector<std::string> output = outputStyleOptions(style);
    return [home, trust, output](const GpgCall& call, const ChildPipes& pipes) {
        std::vector<std::string> args = home;
        auto trustModel = trustOptions(trust, call);
        args.insert(args.end(), trustModel.begin(), trustModel.end());
        args.insert(args.end(), output.begin(), output.end());
        args.insert(args.end(), {"--no-tty", "--status-fd", std::to_string(pipes.status)});
        // In batch mode 1.4 will not ask for a pass phrase on the command
        // pipe; with --no-tty every question goes there anyway.
        if (call.batch && pipes.command < 0)
            args.push_back("--batch");
        addAnswerPipes(args, pipes);
        return args;
    };
}

std::vector<std::string> pgp2FormOptions() {
    return {"--force-v3-sigs",
            "--digest-algo",
            "MD5",
            "--cipher-algo",
            "IDEA",
            "--compress-algo",
            "1",
            "--disable-mdc",
            "--no-force-mdc",
            "--rfc1991"};
}

} // namespace pgpengine
