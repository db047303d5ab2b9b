#include "app/velum.h"
#include "pgp/keyringargs.h"
#include "pgp/operationdialogs.h"

#include <memory>

TDialog* makeViewKeyDialog() {
    TDialog* vpd2 = new TDialog(TRect(20, 3, 60, 19), "View Key Ring");
    insertKeyRingButtons(vpd2, TRect(2, 2, 14, 4), TRect(1, 1, 20, 2));
    insertLabelledLine(vpd2, TRect(2, 6, 38, 7), "~U~ser/Key ID", TRect(1, 5, 18, 6));
    vpd2->insert(new TRadioButtons(
        TRect(2, 8, 38, 12),
        new TSItem(
            "View All ~C~ertifying Signatures",
            new TSItem("View ~A~ll Info On Ring",
                       new TSItem("View ~F~ingerprint",
                                  new TSItem("View ~R~ing and Check Signatures", nullptr))))));
    insertButtons(vpd2, TRect(29, 13, 38, 15), "~V~iew", TRect(18, 13, 26, 15));
    return vpd2;
}

TDialog* makeEditKeyDialog() {
    TDialog* vpd2 = new TDialog(TRect(20, 3, 60, 17), "Edit Key Rings");
    insertKeyRingButtons(vpd2, TRect(2, 2, 14, 4), TRect(1, 1, 20, 2));
    insertLabelledLine(vpd2, TRect(2, 6, 37, 7), "~U~ser ID", TRect(1, 5, 18, 6));
    vpd2->insert(new TCheckBoxes(
        TRect(2, 8, 37, 10), new TSItem("~R~emove Key or Signature",
                                        new TSItem("R~e~move Signature from User_Id", nullptr))));
    insertButtons(vpd2, TRect(29, 11, 38, 13), "~O~k", TRect(18, 11, 26, 13));
    return vpd2;
}

TDialog* makeMiscKeyDialog() {
    TDialog* pd2 = new TDialog(TRect(20, 3, 60, 11), "Disable/Enable Public Key");
    insertLabelledLine(pd2, TRect(2, 3, 37, 4), "~U~serId to Disable/Enable", TRect(1, 2, 29, 3));
    insertButtons(pd2, TRect(29, 5, 38, 7), "~O~K", TRect(18, 5, 26, 7));
    return pd2;
}

void TMyApp::ViewKey() {
    auto didat = std::make_unique<viewkey::My_data>(viewkey::defaults(*MyShellData));
    if (execDialog(makeViewKeyDialog(), didat.get()) == cmCancel)
        return;
    carryOut(*this, viewkey::request(*didat, *MyShellData));
}

void TMyApp::EditKey() {
    auto didat = std::make_unique<editkey::My_data>(editkey::defaults(*MyShellData));
    if (execDialog(makeEditKeyDialog(), didat.get()) == cmCancel)
        return;
    carryOut(*this, editkey::request(*didat, *MyShellData));
}

void TMyApp::MiscKeyFunc() {
    // The default user id is deliberately not offered for disabling.
    auto d_data = std::make_unique<misckey::data>();
    if (execDialog(makeMiscKeyDialog(), d_data.get()) == cmCancel)
        return;
    carryOut(*this, misckey::request(*d_data));
}
