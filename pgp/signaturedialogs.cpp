#include "app/velum.h"
#include "pgp/operationdialogs.h"
#include "pgp/signatureargs.h"

#include <memory>

namespace {

// "Check Signature" and "Detach Signature" differ only in title and label.
TDialog* makeSignedFileDialog(const char* title, const char* label) {
    TDialog* pd2 = new TDialog(TRect(20, 3, 60, 11), title);
    insertLabelledLine(pd2, TRect(2, 3, 38, 4), label, TRect(1, 2, 38, 3));
    insertButtons(pd2, TRect(29, 5, 38, 7), "~O~K", TRect(18, 5, 26, 7));
    return pd2;
}

} // namespace

TDialog* makeSignFileDialog() {
    TDialog* spd = new TDialog(TRect(20, 3, 60, 20), "Signing A File");
    spd->insert(new TRadioButtons(
        TRect(2, 2, 35, 5),
        new TSItem("C~r~eate Detached Signature",
                   new TSItem("~S~ign A  Text File",
                              new TSItem("S~i~gn Key On Public Key Ring", nullptr)))));
    insertLabelledLine(spd, TRect(2, 7, 30, 8), "~T~ext File(or Other's User_Id)",
                       TRect(1, 6, 38, 7));
    insertLabelledLine(spd, TRect(2, 10, 30, 11), "~Y~our User_Id", TRect(1, 9, 38, 10));
    spd->insert(
        new TCheckBoxes(TRect(2, 12, 30, 13), new TSItem("ASCII radix-64 Format?", nullptr)));
    insertButtons(spd, TRect(18, 14, 29, 16), "~O~K", TRect(5, 14, 16, 16));
    return spd;
}

TDialog* makeCheckSigDialog() {
    return makeSignedFileDialog("Check Signature", "C~i~pherfile To Check Signature Of");
}

TDialog* makeDetachSigDialog() {
    return makeSignedFileDialog("Detach Signature", "C~i~pherfile To Detach Signature From");
}

void TMyApp::SignFile() {
    auto d_data = std::make_unique<signfile::data>(signfile::defaults(*MyShellData));
    if (execDialog(makeSignFileDialog(), d_data.get()) == cmCancel)
        return;
    carryOut(*this, signfile::request(*d_data));
}

void TMyApp::CheckSig() {
    auto d_data = std::make_unique<checksig::data>();
    if (execDialog(makeCheckSigDialog(), d_data.get()) == cmCancel)
        return;
    carryOut(*this, checksig::request(*d_data));
}

void TMyApp::DetachSig() {
    auto d_data = std::make_unique<detachsig::data>();
    if (execDialog(makeDetachSigDialog(), d_data.get()) == cmCancel)
        return;
    carryOut(*this, detachsig::request(*d_data));
}
