// home-settings PGP HOME: writes HOME/SCONFIG.CFG for a new Velum home, with
// PGP as the path for PGP and HOME as working and save directory. velum-home
// runs it for a home that has no settings file yet, so that Velum's first
// start there finds one. The file is written by the code Shell Parameters
// saves with, so it is the file a save of those values would leave. An
// existing SCONFIG.CFG (or a link of that name) is never replaced.
// Messages go to standard error without the program's name: velum-home
// passes them on as its own.
#include "settings/settingsfile.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: home-settings PGP HOME\n", stderr);
        return 2;
    }
    ShellData data{};
    if (!setHomeSettings(data, argv[1], argv[2])) {
        const char* tooLong = std::strlen(argv[1]) > std::strlen(argv[2]) ? argv[1] : argv[2];
        std::fprintf(stderr, "%s is longer than the 127 characters a setting holds\n", tooLong);
        return 1;
    }
    const std::string path = settingsFilePath(data);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        std::fprintf(stderr, "%s is there already\n", path.c_str());
        return 1;
    }
    if (saveSettingsFile(data) != WriteResult::ok) {
        std::fprintf(stderr, "%s cannot be written\n", path.c_str());
        return 1;
    }
    return 0;
}
