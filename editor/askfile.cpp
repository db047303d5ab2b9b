#include "editor/askfile.h"
#include "app/velum.h"
#include <climits>

std::string askFileName(const char* title, uchar historyId) {
    char name[PATH_MAX] = "*.*";
    TFileDialog* d = new TFileDialog("*.*", title, "~N~ame", fdOKButton, historyId);
    d->nameSize = sizeof name;
    if (execDialog(d, name) == cmCancel)
        return {};
    return name;
}
