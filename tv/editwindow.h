#ifndef TV_EDITWINDOW_H
#define TV_EDITWINDOW_H

#include "tv/window.h"

class TFileEditor;

// A window around a TFileEditor, with its scroll bars and line:column
// indicator in the frame. The title is the file's full path, "Untitled",
// or "Clipboard" for the clipboard's window, which hides when closed.
class TEditWindow : public TWindow {
public:
    TEditWindow(const TRect& bounds, const char* fileName, int aNumber);

    void close() override;
    const char* getTitle(short maxSize) override;
    void handleEvent(TEvent& event) override;
    void sizeLimits(TPoint& min, TPoint& max) override;

    TFileEditor* editor;
};

#endif
