#include "app/cmdline.h"
#include <cstdio>
#include <cstring>

namespace {
const char usage[] = "Usage: velum [--help | --version]\n"
                     "A full-screen menu shell for the PGP 2.x command line.\n"
                     "Start it in the directory that holds SCONFIG.CFG; every PGP operation\n"
                     "is a menu item or a status-line key. See VELUM.DOC (F1) for the guide.\n"
                     "\n"
                     "Colours: on a terminal with 256 colours (by TERM, or as xterm, VTE or\n"
                     "konsole say whatever TERM says) the classic VGA colours (in 24 bits where\n"
                     "COLORTERM is truecolor or 24bit, and in xterm, VTE, konsole and st),\n"
                     "elsewhere the terminal's own 16. VELUM_PALETTE=vga or\n"
                     "VELUM_PALETTE=terminal chooses; NO_COLOR (set, not empty) gives the\n"
                     "monochrome look.\n";

const char version[] = "Velum V1.0\n"
                       "Copyright (c) 2026-2027 Velum developers.\n"
                       "Free software under the MIT licence; there is NO WARRANTY.\n";
} // namespace

bool handleCommandLine(int argc, char** argv, int& status) {
    if (argc <= 1)
        return false;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        status = 0;
    } else if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(version, stdout);
        status = 0;
    } else {
        std::fputs(usage, stderr);
        status = 2;
    }
    return true;
}
