// A small program on the terminal backend alone, for the end-to-end tests
// of what the application cannot be made to do on request: it shows the
// last input event it decoded, and on a few letters it suspends, throws or
// quits.
//
//   q  quit normally
//   T  throw an exception nobody catches
//   S  suspend, print "suspended", wait for a key without taking it, resume
//   C  suspend, clear the screen, print "cleared", wait for a key, resume
//   W  move the row of wide characters one column to the right

#include "tv/event.h"
#include "tv/screen.h"
#include "tv/terminal.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

void put(int y, const std::string& text) {
    for (int x = 0; x < TScreen::screenWidth; ++x) {
        char c = x < static_cast<int>(text.size()) ? text[x] : ' ';
        TScreen::at(x, y) = TScreenCell{static_cast<char32_t>(c), 0x1f};
    }
}

// Row 2: double-width characters (each with its empty right half), others
// beyond ASCII, and a character the terminal cannot show (U+0007).
void putWide(int y, int shift) {
    const char32_t text[] = {U'w', U':',      U' ', U'\u65e5', 0,    U'\u672c', 0,
                             U' ', U'\u00e9', U' ', U'\u2591', U' ', U'\u0007', U'.'};
    int x = shift;
    for (char32_t ch : text)
        if (x < TScreen::screenWidth)
            TScreen::at(x++, y) = TScreenCell{ch, 0x1f};
}

std::string describe(const TEvent& e) {
    char line[160];
    if (e.what == evKeyDown) {
        // The text as hex bytes: the probe draws ASCII only.
        std::string text;
        for (unsigned char c : e.keyDown.getText()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            text += hex;
        }
        std::snprintf(line, sizeof line, "key 0x%04x state 0x%04x text [%s]", e.keyDown.keyCode,
                      e.keyDown.controlKeyState, text.c_str());
    } else if (e.what & evMouse) {
        std::snprintf(line, sizeof line, "mouse 0x%02x at %d,%d buttons %d", e.what,
                      e.mouse.where.x, e.mouse.where.y, e.mouse.buttons);
    } else {
        std::snprintf(line, sizeof line, "event 0x%04x", e.what);
    }
    return line;
}

void pause(const char* notice, bool clear) {
    TScreen::suspend();
    if (clear)
        TScreen::clearScreen();
    std::printf("%s\n", notice);
    std::fflush(stdout);
    TScreen::waitForKey();
    TScreen::resume();
}

} // namespace

int main() {
    TScreen::setBackend(makeTerminalBackend());
    int count = 0, shift = 0;
    std::string last = "none";
    for (;;) {
        TScreen::updateSize();
        for (int y = 0; y < TScreen::screenHeight; ++y)
            put(y, "");
        put(0, "probe ready " + std::to_string(TScreen::screenWidth) + "x" +
                   std::to_string(TScreen::screenHeight));
        if (TScreen::screenHeight > 1)
            put(1, "event " + std::to_string(count) + ": " + last);
        if (TScreen::screenHeight > 2)
            putWide(2, shift);
        TScreen::flush();

        TEvent e;
        if (!TScreen::backend()->getEvent(e, true))
            continue; // a resize: draw again at the new size
        ++count;
        last = describe(e);
        std::string_view text = e.what == evKeyDown ? e.keyDown.getText() : "";
        if (text == "q")
            break;
        if (text == "T")
            throw std::runtime_error("the probe's uncaught exception");
        if (text == "S")
            pause("suspended", false);
        if (text == "C")
            pause("cleared", true);
        if (text == "W")
            ++shift;
    }
    TScreen::releaseBackend();
    return 0;
}
