#ifndef PLATFORM_INTERRUPTS_H
#define PLATFORM_INTERRUPTS_H

#include <csignal>

// Ignores SIGINT and SIGQUIT for its lifetime and then puts the previous
// actions back, so that a Ctrl-C typed while a child program runs, or at the
// prompt after it, reaches the child only and never ends the caller.
class InterruptsIgnored {
public:
    InterruptsIgnored();
    ~InterruptsIgnored();
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

private:
    struct sigaction savedInt_ {};
    struct sigaction savedQuit_ {};
};

#endif
