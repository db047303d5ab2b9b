#include "app/velum.h"
#include "pgp/encryptargs.h"
#include "pgp/operationdialogs.h"

#include <memory>

TDialog* makeEncryptDialog() {
    TDialog* vpd2 = new TDialog(TRect(20, 1, 65, 22), "Encrypt A File");
    insertLabelledLine(vpd2, TRect(2, 2, 37, 3), "~T~ext File", TRect(1, 1, 18, 2));
    insertLabelledLine(vpd2, TRect(2, 4, 37, 5), "~R~ecipent User_Id", TRect(1, 3, 18, 4));
    insertLabelledLine(vpd2, TRect(2, 6, 37, 7), "~Y~our User_Id", TRect(1, 5, 18, 6));
    vpd2->insert(new TCheckBoxes(
        TRect(2, 8, 42, 12),
        new TSItem(
            "Reci~p~ent Can Not Save File To Disk",
            new TSItem("T~a~g File As ASCII radix-64 Format",
                       new TSItem("~W~ipe File After Encrypting",
                                  new TSItem("E~n~crypt In ASCII radix-64 Format", nullptr))))));
    vpd2->insert(new TRadioButtons(
        TRect(2, 13, 42, 17),
        new TSItem("~E~ncrypt A Text File",
                   new TSItem("~S~ign And Encrypt A Text File",
                              new TSItem("~U~se Conventional Encryption On File",
                                         new TSItem("Encrypt w/~D~etached Signature", nullptr))))));
    insertButtons(vpd2, TRect(29, 18, 38, 20), "~O~k", TRect(18, 18, 26, 20));
    return vpd2;
}

void TMyApp::Encrypt() {
    auto edata = std::make_unique<encrypt::E_data>(encrypt::defaults(*MyShellData));
    if (execDialog(makeEncryptDialog(), edata.get()) == cmCancel)
        return;
    carryOut(*this, encrypt::request(*edata));
}
