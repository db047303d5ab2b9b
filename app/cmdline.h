#ifndef APP_CMDLINE_H
#define APP_CMDLINE_H

// Handles --help and --version (printed, status 0) and refuses any other
// argument (usage on standard error, status 2). Returns true when the
// program should end with `status` instead of starting.
bool handleCommandLine(int argc, char** argv, int& status);

#endif
