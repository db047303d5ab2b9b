#include "pgp/operationdialogs.h"

#include "app/velum.h"

namespace {

// An input line exchanges its length in bytes with a char[128] field: 127
// characters and the NUL.
const int kFieldLength = 128;

const char kTwoRemoveOptions[] = "Please Mark Only One Remove Option";

} // namespace

void insertLabelled(TDialog* dialog, TView* control, const char* label, const TRect& labelBounds) {
    dialog->insert(control);
    dialog->insert(new TLabel(labelBounds, label, control));
}

void insertLabelledLine(TDialog* dialog, const TRect& bounds, const char* label,
                        const TRect& labelBounds) {
    insertLabelled(dialog, new TInputLine(bounds, kFieldLength), label, labelBounds);
}

void insertButtons(TDialog* dialog, const TRect& cancelBounds, const char* okTitle,
                   const TRect& okBounds) {
    dialog->insert(new TButton(cancelBounds, "~C~ancel", cmCancel, bfNormal));
    dialog->insert(new TButton(okBounds, okTitle, cmOK, bfDefault));
}

void insertKeyRingButtons(TDialog* dialog, const TRect& bounds, const TRect& labelBounds) {
    TView* rings =
        new TRadioButtons(bounds, new TSItem("~P~ublic", new TSItem("~S~ecret", nullptr)));
    insertLabelled(dialog, rings, "Key Rings", labelBounds);
}

namespace {

void reportFault(InputFault fault) {
    switch (fault) {
    case InputFault::keyFile:
        doEditDialog(erMyDialogError);
        break;
    case InputFault::userId:
        doEditDialog(erMyError2);
        break;
    case InputFault::textFile:
        doEditDialog(erMyError3);
        break;
    case InputFault::encryptedFile:
        doEditDialog(erMyError4);
        break;
    case InputFault::twoRemoveOptions:
        doEditDialog(erMyError, kTwoRemoveOptions);
        break;
    case InputFault::none:
        break;
    }
}

} // namespace

void carryOut(TMyApp& app, PgpRequest request) {
    if (!request.runs()) {
        reportFault(request.fault);
        return;
    }
    app.MySpawn(request.args.args(), request.args.cnt());
}
