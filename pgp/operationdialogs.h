#ifndef PGP_OPERATIONDIALOGS_H
#define PGP_OPERATIONDIALOGS_H

#include "pgp/pgprequest.h"

class TDialog;
class TMyApp;
class TRect;
class TView;

// The dialogs of the PGP operations, each made afresh for one run. The
// TMyApp methods run them; tests look at them.
TDialog* makeEncryptDialog();
TDialog* makeDecryptDialog();
TDialog* makeSignFileDialog();
TDialog* makeCheckSigDialog();
TDialog* makeDetachSigDialog();
TDialog* makeAddKeyDialog();
TDialog* makeExtractKeyDialog();
TDialog* makeViewKeyDialog();
TDialog* makeEditKeyDialog();
TDialog* makeMiscKeyDialog();

// Inserts an input line of 127 characters and, right after it, its label
// linked to it, so that the label's hot key focuses the line.
void insertLabelledLine(TDialog* dialog, const TRect& bounds, const char* label,
                        const TRect& labelBounds);

// Inserts a view and, right after it, a label linked to it.
void insertLabelled(TDialog* dialog, TView* control, const char* label, const TRect& labelBounds);

// Inserts "~C~ancel" at cancelBounds, then the default button at
// okBounds: the default button, inserted last, sits left of Cancel.
void insertButtons(TDialog* dialog, const TRect& cancelBounds, const char* okTitle,
                   const TRect& okBounds);

// The "Key Rings" choice of the key dialogs: "~P~ublic" and "~S~ecret".
void insertKeyRingButtons(TDialog* dialog, const TRect& bounds, const TRect& labelBounds);

// Ends a confirmed dialog: reports the fault of a refused request, or runs
// PGP with its vector.
void carryOut(TMyApp& app, PgpRequest request);

#endif
