#ifndef TV_LABEL_H
#define TV_LABEL_H

#include "tv/statictext.h"

// The caption of a control. It lights up while its control has the focus,
// and its hot key (Alt+letter anywhere, the plain letter when the focused
// view does not take it) or a click moves the focus to the control.
class TLabel : public TStaticText {
public:
    TLabel(const TRect& bounds, const char* aText, TView* aLink);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void shutDown() override;

    TView* link;
    Boolean light = False;

private:
    void focusLink(TEvent& event);
};

#endif
