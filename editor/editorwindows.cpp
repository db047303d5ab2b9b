// The editor windows of the File, Options and Help menus, and the clipboard.
#include "app/velum.h"

TEditWindow* clipWindow = nullptr;

TEditWindow* TMyApp::openEditor(const char* fileName, Boolean visable) {
    TRect r = deskTop->getExtent();
    TView* p = validView(new TEditWindow(r, fileName, wnNoNumber));
    if (!p)
        return nullptr;
    if (!visable)
        p->hide();
    deskTop->insert(p);
    return static_cast<TEditWindow*>(p);
}

void TMyApp::NewFile() {
    openEditor(nullptr, True);
}

void TMyApp::Help() {
    openEditor("VELUM.DOC", True);
}

void TMyApp::PGPConfig() {
    openEditor("config.txt", True);
}

void TMyApp::ShowClip() {
    if (!clipWindow)
        return;
    clipWindow->select();
    clipWindow->show();
}
