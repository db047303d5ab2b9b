#ifndef PGP_MYSPAWN_H
#define PGP_MYSPAWN_H

#include "settings/shelldata.h"

class TDialog;

// The first steps of every PGP run: appends "+BATCHMODE" and then "+FORCE"
// behind the filled entries as the settings ask, then the end mark (a null
// pointer). The array needs room for count + 3 entries. Returns the new count.
int appendRunOptions(char** args, int count, const ShellData& settings);

// The notice that stands on the desktop while PGP starts: "PGP Running",
// "Please Wait...", no buttons.
TDialog* makeRunningNotice();

// How long the notice stands before PGP starts (500 ms). Tests of what
// happens around a run, not of the notice itself, set it to 0.
void setRunningNoticeMilliseconds(unsigned milliseconds);

#endif
