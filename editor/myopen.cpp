#include "app/velum.h"

void TMyApp::MyOpen() {
    char fileName[80] = "*.*";
    TFileDialog* d = new TFileDialog("*.*", "Open File", "~N~ame", fdOpenButton, 100);
    if (execDialog(d, fileName) != cmCancel)
        openEditor(fileName, True);
}
