#include "app/velum.h"

void TMyApp::HelloScr() {
    TDialog* d = new TDialog(TRect(20, 3, 60, 19), "About");
    d->insert(new TStaticText(TRect(5, 2, 37, 3), "Velum V1.0"));
    d->insert(new TStaticText(TRect(5, 4, 37, 5), "A menu shell for PGP"));
    d->insert(new TButton(TRect(16, 13, 23, 15), "~O~K", cmOK, bfDefault));
    execDialog(d, nullptr);
}
