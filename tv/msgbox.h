#ifndef TV_MSGBOX_H
#define TV_MSGBOX_H

#include "tv/objects.h"

// A modal box with a text and buttons, run on the desktop. aOptions is one
// kind (mfWarning, mfError, mfInformation, mfConfirmation: the title) and
// any of mfYesButton, mfNoButton, mfOKButton, mfCancelButton. Returns the
// command of the button pressed (cmYes, cmNo, cmOK, cmCancel), cmCancel on
// Esc.
//
// The box is 40x9, centred; a longer text makes it taller (and, once it
// fills the desktop's height, wider) so that nothing is cut.
ushort messageBox(const char* msg, ushort aOptions);
ushort messageBox(ushort aOptions, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same in given bounds (relative to the desktop): the text fills the
// rows from 2 to 4 above the bottom, the buttons sit 3 rows above it.
ushort messageBoxRect(const TRect& r, const char* msg, ushort aOptions);

#endif
