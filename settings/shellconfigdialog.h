#ifndef SETTINGS_SHELLCONFIGDIALOG_H
#define SETTINGS_SHELLCONFIGDIALOG_H

#include "settings/shelldata.h"
#include "tv/ttypes.h"

class TDialog;

// The record the "Shell Configuartion" dialog exchanges: its six input lines
// in insertion order, then the check-box word (bit 0 "Force", bit 1 "Batch
// Mode").
struct ShellConfigData {
    char pgpPath[128];
    char workPath[128];
    char savePath[128];
    char d_id[128];
    char Public_Ring[128];
    char Secret_Ring[128];
    ushort checks;
};

const ushort forceBit = 0x0001, batchBit = 0x0002;

ShellConfigData shellConfigFrom(const ShellData& settings);
// Puts a confirmed dialog's values into force.
void applyShellConfig(const ShellConfigData& data, ShellData& settings);

TDialog* makeShellConfigDialog();

#endif
