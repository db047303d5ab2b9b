#ifndef TV_BUTTON_H
#define TV_BUTTON_H

#include "tv/view.h"
#include <string>

// A push button with a shadow. Pressing it puts its command as an evCommand
// event (or broadcasts it with bfBroadcast). The bfDefault button answers
// the cmDefault broadcast that Enter sends, unless another button has the
// focus: a focused button is the default while it holds the focus.
class TButton : public TView {
public:
    TButton(const TRect& bounds, const char* aTitle, ushort aCommand, ushort aFlags);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    virtual void press();
    void makeDefault(Boolean enable);

    std::string title;
    ushort command;
    uchar flags;
    Boolean amDefault;

private:
    void drawState(Boolean down);
    ushort faceColors() const;
    void trackMouse(TEvent& event);
    void pressFromKeyboard();
    bool isHotKey(const TEvent& event) const;
    Boolean pressedLook = False;
};

#endif
