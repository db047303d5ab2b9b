#ifndef SETTINGS_SHELLDATA_H
#define SETTINGS_SHELLDATA_H

#include <cstdint>

// The shell's settings record. Four fields persist in SCONFIG.CFG; the ring
// names and the two switches are set afresh at every start-up.
struct ShellData {
    char pgpPath[128];
    char workPath[128];
    char savePath[128];
    char d_id[128];
    char Public_Ring[128];
    char Secret_Ring[128];
    int16_t MyForce;
    int16_t MyBatch;
};

// The one settings record, allocated before main runs and deleted by main.
extern ShellData* MyShellData;

#endif
