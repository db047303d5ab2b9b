// A modal dialog for the tests of what reaches a dialog while it runs: it
// ends on Esc and records every command it is given, in order.
#ifndef TESTS_UI_TV_RECORDING_DIALOG_H
#define TESTS_UI_TV_RECORDING_DIALOG_H

#include "tv/tv.h"
#include <vector>

class RecordingDialog : public TDialog {
public:
    RecordingDialog() : TDialog(TRect(20, 5, 50, 15), "Modal") {}
    void handleEvent(TEvent& e) override {
        if (e.what == evCommand)
            seen.push_back(e.message.command);
        TDialog::handleEvent(e);
    }
    std::vector<ushort> seen;
};

#endif
