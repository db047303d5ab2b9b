#include "tv/dialog.h"

TDialog::TDialog(const TRect& bounds, const char* aTitle) : TWindow(bounds, aTitle, wnNoNumber) {
    growMode = 0;
    flags = wfMove | wfClose;
    palette = wpGrayWindow;
}

// Turns a key into a queued message, so that the dialog and its controls
// see it in the ordinary routing (the default button answers cmDefault as a
// broadcast, the modal loop ends on the command).
void TDialog::putCommand(TEvent& event, ushort what, ushort command) {
    TEvent message = what == evCommand ? TEvent::command(command) : TEvent::broadcast(command);
    putEvent(message);
    clearEvent(event);
}

// The close icon of a modal dialog already gives cmCancel in TWindow.
void TDialog::handleEvent(TEvent& event) {
    TWindow::handleEvent(event);

    switch (event.what) {
    case evKeyDown:
        if (event.keyDown.keyCode == kbEsc)
            putCommand(event, evCommand, cmCancel);
        else if (event.keyDown.keyCode == kbEnter)
            putCommand(event, evBroadcast, cmDefault);
        break;
    case evCommand:
        switch (event.message.command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            if (state & sfModal) {
                endModal(event.message.command);
                clearEvent(event);
            }
            break;
        }
        break;
    }
}

// Cancelling never asks the controls: a half-filled dialog may always be
// left.
Boolean TDialog::valid(ushort command) {
    if (command == cmCancel)
        return True;
    return TGroup::valid(command);
}
