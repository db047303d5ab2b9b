#include "app/velum.h"
#include "pgp/keyfileargs.h"
#include "pgp/operationdialogs.h"

#include <memory>

TDialog* makeAddKeyDialog() {
    TDialog* pd = new TDialog(TRect(20, 5, 50, 17), "Add Key to Ring");
    insertKeyRingButtons(pd, TRect(2, 3, 14, 5), TRect(1, 2, 20, 3));
    insertLabelledLine(pd, TRect(2, 7, 28, 8), "~K~ey File", TRect(1, 6, 18, 7));
    insertButtons(pd, TRect(15, 9, 24, 11), "~O~K", TRect(5, 9, 13, 11));
    return pd;
}

TDialog* makeExtractKeyDialog() {
    TDialog* pd2 = new TDialog(TRect(20, 4, 53, 20), "Extract Key");
    insertKeyRingButtons(pd2, TRect(2, 3, 14, 5), TRect(1, 2, 20, 3));
    pd2->insert(
        new TCheckBoxes(TRect(2, 6, 30, 7), new TSItem("~A~SCII radix-64 Format?", nullptr)));
    insertLabelledLine(pd2, TRect(2, 9, 30, 10), "~K~ey File", TRect(1, 8, 18, 9));
    insertLabelledLine(pd2, TRect(2, 11, 30, 12), "~U~ser ID", TRect(1, 10, 18, 11));
    insertButtons(pd2, TRect(21, 13, 30, 15), "~O~K", TRect(10, 13, 18, 15));
    return pd2;
}

void TMyApp::AddKey() {
    auto d_data = std::make_unique<addkey::D_data>();
    if (execDialog(makeAddKeyDialog(), d_data.get()) == cmCancel)
        return;
    carryOut(*this, addkey::request(*d_data, *MyShellData));
}

void TMyApp::ExtractKey() {
    auto d_data = std::make_unique<extractkey::D_data>(extractkey::defaults(*MyShellData));
    if (execDialog(makeExtractKeyDialog(), d_data.get()) == cmCancel)
        return;
    carryOut(*this, extractkey::request(*d_data, *MyShellData));
}
