#include "app/velum.h"
#include "pgp/decryptargs.h"
#include "pgp/operationdialogs.h"

#include <memory>

TDialog* makeDecryptDialog() {
    TDialog* vpd2 = new TDialog(TRect(20, 3, 60, 20), "Decrypt A File");
    insertLabelledLine(vpd2, TRect(2, 2, 37, 3), "C~i~pher File", TRect(1, 1, 18, 2));
    insertLabelledLine(vpd2, TRect(2, 5, 37, 6), "O~u~tput File", TRect(1, 4, 18, 5));
    vpd2->insert(new TCheckBoxes(
        TRect(2, 7, 37, 9),
        new TSItem("~R~ecover Original Filename",
                   new TSItem("~V~iew Decrypted Text w/o Saving To Disk", nullptr))));
    vpd2->insert(new TRadioButtons(
        TRect(2, 10, 37, 13), new TSItem("~D~ecrypt To Disk/Screen",
                                         new TSItem("D~e~crypt-Keep Signature Intact",
                                                    new TSItem("De~t~ach A Signature", nullptr)))));
    insertButtons(vpd2, TRect(29, 14, 38, 16), "~O~k", TRect(18, 14, 26, 16));
    return vpd2;
}

void TMyApp::Decrypt() {
    auto didat = std::make_unique<decrypt::My_data>(decrypt::defaults());
    if (execDialog(makeDecryptDialog(), didat.get()) == cmCancel)
        return;
    carryOut(*this, decrypt::request(*didat));
}
