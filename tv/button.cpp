#include "tv/button.h"
#include "tv/group.h"
#include "tv/headless.h"
#include "tv/program.h"
#include <cctype>
#include <chrono>
#include <thread>

namespace {
// Grey dialog colours: low byte the face, high byte the hot letter.
const ushort normalColors = 0x2E20, defaultColors = 0x2E2B, focusedColors = 0x2E2F,
             disabledColors = 0x7878;
const uchar shadowAttr = 0x70;
const char32_t shadowRight = U'\u2584', shadowFill = U'\u2588', shadowBottom = U'\u2580';
const auto pressedLookTime = std::chrono::milliseconds(75);
} // namespace

TButton::TButton(const TRect& bounds, const char* aTitle, ushort aCommand, ushort aFlags)
    : TView(bounds), title(aTitle ? aTitle : ""), command(aCommand), flags(uchar(aFlags)),
      amDefault((aFlags & bfDefault) != 0) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
    if (!commandEnabled(aCommand))
        state |= sfDisabled;
}

void TButton::draw() {
    drawState(pressedLook);
}

ushort TButton::faceColors() const {
    if (state & sfDisabled)
        return disabledColors;
    if (state & sfActive) {
        if (state & sfSelected)
            return focusedColors;
        if (amDefault)
            return defaultColors;
    }
    return normalColors;
}

// The face spans all rows but the last; the last is the shadow below. A
// pressed button moves its face one column right and loses its shadow.
void TButton::drawState(Boolean down) {
    const ushort colors = faceColors();
    const uchar face = uchar(colors & 0xFF);
    const int s = size.x - 1;
    const int titleRow = size.y / 2 - 1;
    TDrawBuffer b;
    for (int y = 0; y <= size.y - 2; y++) {
        b.moveChar(0, U' ', face, size.x);
        b.putAttribute(0, shadowAttr);
        int faceStart = 1;
        if (down) {
            b.putAttribute(1, shadowAttr);
            faceStart = 2;
        } else {
            b.putAttribute(s, shadowAttr);
            b.putChar(s, y == 0 ? shadowRight : shadowFill);
        }
        if (y == titleRow && !title.empty()) {
            int indent = 1;
            if (!(flags & bfLeftJust))
                indent = std::max(1, (s - cstrLen(title) - 1) / 2);
            b.moveCStr(faceStart + indent, title, colors, s - faceStart - indent + (down ? 1 : 0));
        }
        writeLine(0, y, size.x, 1, b);
    }
    b.moveChar(0, U' ', shadowAttr, size.x);
    if (!down)
        b.moveChar(2, shadowBottom, shadowAttr, s - 1);
    writeLine(0, size.y - 1, size.x, 1, b);
}

bool TButton::isHotKey(const TEvent& event) const {
    const char c = hotKey(title);
    if (c == 0)
        return false;
    if (event.keyDown.keyCode == getAltCode(c))
        return true;
    // A plain letter only once the focused view has passed it up.
    return owner && owner->phase == phPostProcess &&
           std::toupper(uchar(event.keyDown.charScan.charCode)) == uchar(c);
}

void TButton::handleEvent(TEvent& event) {
    // The shadow is not part of the button for the mouse.
    TRect clickRect = getExtent();
    clickRect.a.x++;
    clickRect.b.x--;
    clickRect.b.y--;
    if (event.what == evMouseDown && !clickRect.contains(makeLocal(event.mouse.where))) {
        clearEvent(event);
        return;
    }

    TView::handleEvent(event);

    switch (event.what) {
    case evMouseDown:
        if (!(state & sfDisabled))
            trackMouse(event);
        clearEvent(event);
        break;
    case evKeyDown:
        if (state & sfDisabled)
            break;
        if (isHotKey(event) || ((state & sfFocused) && event.keyDown.charScan.charCode == ' ')) {
            clearEvent(event);
            pressFromKeyboard();
        }
        break;
    case evBroadcast:
        switch (event.message.command) {
        case cmDefault:
            if (amDefault && !(state & sfDisabled)) {
                clearEvent(event);
                pressFromKeyboard();
            }
            break;
        case cmGrabDefault:
        case cmReleaseDefault:
            if (flags & bfDefault) {
                amDefault = event.message.command == cmReleaseDefault;
                drawView();
            }
            break;
        }
        break;
    }
}

// Shows the button down while the mouse is held on it; it is pressed when
// the button is released on it. The right shadow column counts here, since
// a pressed face covers it.
void TButton::trackMouse(TEvent& event) {
    TRect clickRect = getExtent();
    clickRect.a.x++;
    clickRect.b.y--;
    Boolean down = False;
    do {
        const Boolean inside = clickRect.contains(makeLocal(event.mouse.where));
        if (down != inside) {
            down = inside;
            pressedLook = down;
            drawView();
        }
    } while (mouseEvent(event, evMouseMove | evMouseAuto));
    down = clickRect.contains(makeLocal(event.mouse.where));
    pressedLook = False;
    drawView();
    if (down)
        press();
}

// The user sees the button go down for a moment before it acts; tests have
// no eyes and do not wait.
void TButton::pressFromKeyboard() {
    const bool headless = dynamic_cast<THeadlessBackend*>(TScreen::backend()) != nullptr;
    if (!headless && TProgram::application) {
        pressedLook = True;
        drawView();
        TProgram::application->flushScreen();
        std::this_thread::sleep_for(pressedLookTime);
        pressedLook = False;
        drawView();
    }
    press();
}

void TButton::press() {
    message(owner, evBroadcast, cmRecordHistory, nullptr);
    if (flags & bfBroadcast) {
        message(owner, evBroadcast, command, this);
    } else {
        TEvent e = TEvent::command(command, this);
        putEvent(e);
    }
}

void TButton::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & sfFocused)
        makeDefault(enable);
}

// A focused normal button takes the default role from the bfDefault button
// and gives it back when it loses the focus.
void TButton::makeDefault(Boolean enable) {
    if (flags & bfDefault)
        return;
    if (owner)
        message(owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    amDefault = enable;
    drawView();
}
