// Print: the front editor window's text goes to the print spooler.
#include "app/velum.h"
#include "editor/printer.h"

namespace {
TEditWindow* frontEditWindow() {
    if (!TProgram::deskTop)
        return nullptr;
    auto* w = dynamic_cast<TEditWindow*>(TProgram::deskTop->current);
    return w && (w->state & sfVisible) ? w : nullptr;
}
} // namespace

void TMyApp::Print() {
    TEditWindow* w = frontEditWindow();
    if (!w) {
        doEditDialog(erMyError, "There is no editor window to print.");
        return;
    }
    std::string error = printText(w->editor->getText());
    if (!error.empty())
        doEditDialog(erMyError, error.c_str());
}
