#ifndef TV_APPLICATION_H
#define TV_APPLICATION_H

#include "tv/program.h"

// Brings up the screen and the input before any view is made, and takes
// them down after the last one is gone.
class TSubsystemsInit {
public:
    TSubsystemsInit();
    ~TSubsystemsInit();
};

class TApplication : public TSubsystemsInit, public TProgram {
public:
    TApplication();
    ~TApplication() override;

    // Gives the terminal back to the system (for a child program) and
    // takes it again.
    virtual void suspend();
    virtual void resume();
    void handleEvent(TEvent& event) override;
};

#endif
