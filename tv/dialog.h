#ifndef TV_DIALOG_H
#define TV_DIALOG_H

#include "tv/window.h"

// A grey window that can be moved and closed but not zoomed or resized. Run
// modally, it ends on cmOK, cmCancel, cmYes and cmNo; Esc and the close icon
// give cmCancel, and Enter asks the default button to press itself.
class TDialog : public TWindow {
public:
    TDialog(const TRect& bounds, const char* aTitle);

    void handleEvent(TEvent& event) override;
    Boolean valid(ushort command) override;

private:
    void putCommand(TEvent& event, ushort what, ushort command);
};

#endif
