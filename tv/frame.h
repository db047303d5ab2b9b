#ifndef TV_FRAME_H
#define TV_FRAME_H

#include "tv/view.h"

// The border of a window: title, close icon, zoom icon, and the handles to
// move the window by its title bar and to resize it by its corner.
class TFrame : public TView {
public:
    explicit TFrame(const TRect& bounds);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;

private:
    void drawIcons(TDrawBuffer& b, uchar frameAttr, uchar iconAttr);
};

#endif
