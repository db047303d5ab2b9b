/*
 * Draws a caption and passes the focus on to the view in link. A click or a matching key ends in
 * focusLink, which also uses up the event; light changes later, when the focus broadcast naming
 * link reaches handleEvent and triggers a redraw.
 */
#include "tv/label.h"
#include "tv/group.h"
#include <cctype>

namespace {
// Grey dialog colours: low byte the text, high byte the hot letter.
const ushort normalColors = 0x7E70, lightColors = 0x7E7F;
} // namespace

TLabel::TLabel(const TRect& bounds, const char* aText, TView* aLink)
    : TStaticText(bounds, aText), link(aLink) {
    options |= ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
}

void TLabel::shutDown() {
    link = nullptr;
    TStaticText::shutDown();
}

void TLabel::draw() {
    const ushort colors = light ? lightColors : normalColors;
    TDrawBuffer b;
    b.moveChar(0, U' ', uchar(colors & 0xFF), size.x);
    b.moveCStr(1, text, colors, size.x - 1);
    writeLine(0, 0, size.x, 1, b);
}

void TLabel::focusLink(TEvent& event) {
    // A disabled or unselectable link gets no focus, yet the event is cleared all the same and
    // goes no further.
    if (link && (link->options & ofSelectable) && !(link->state & sfDisabled))
        link->focus();
    clearEvent(event);
}

void TLabel::handleEvent(TEvent& event) {
    TStaticText::handleEvent(event);
    if (event.what == evMouseDown) {
        focusLink(event);
    } else if (event.what == evKeyDown) {
        const char c = hotKey(text);
        if (c == 0)
            return;
        // The plain letter counts only in phPostProcess; earlier it would steal typing from the
        // focused view.
        const bool plainLetter = owner && owner->phase == phPostProcess &&
                                 std::toupper(uchar(event.keyDown.charScan.charCode)) == uchar(c);
        if (event.keyDown.keyCode == getAltCode(c) || plainLetter)
            focusLink(event);
    } else if (event.what == evBroadcast && link && event.message.infoPtr == link &&
               (event.message.command == cmReceivedFocus ||
                event.message.command == cmReleasedFocus)) {
        // Judged by the message alone: the link may be on its way out.
        light = event.message.command == cmReceivedFocus;
        drawView();
    }
}
