/*
 * Translates between characters and key codes and builds the events that carry them. The two Alt
 * translations share one scan code table, indexed by letter in one direction and searched by code
 * in the other. The event factories fill in the part that belongs to the event's kind and return
 * it by value; a paste differs in that its text stays in a static store to which the event only
 * points.
 */
#include "tv/keys.h"
#include "tv/event.h"
#include <cctype>
#include <cstring>
#include <deque>

namespace {
// Scan codes of the letters, as on the PC keyboard.
const uchar altCodes[26] = {0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                            0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c};
} // namespace

// 'q' has index 16 and scan code 0x10, which gives 0x1000, kbAltQ. '3' gives (0x78 + 2) << 8 =
// 0x7a00, kbAlt3.
ushort getAltCode(char c) {
    unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'Z')
        return static_cast<ushort>(altCodes[u - 'A'] << 8);
    if (u >= '1' && u <= '9')
        return static_cast<ushort>((0x78 + (u - '1')) << 8);
    if (u == '0')
        return kbAlt0;
    if (u == ' ')
        return kbAltSpace;
    return 0;
}

char getAltChar(ushort keyCode) {
    // Alt codes have an empty character byte, so a code such as kbEsc is turned away before its
    // scan code is compared.
    if ((keyCode & 0xff) != 0)
        return 0;
    uchar scan = static_cast<uchar>(keyCode >> 8);
    for (int i = 0; i < 26; ++i)
        if (altCodes[i] == scan)
            return static_cast<char>('A' + i);
    if (scan >= 0x78 && scan <= 0x80)
        return static_cast<char>('1' + (scan - 0x78));
    if (scan == 0x81)
        return '0';
    return 0;
}

char getCtrlChar(ushort keyCode) {
    // kbTab (0x0f09) lies outside this range although its low byte equals kbCtrlI.
    if (keyCode >= kbCtrlA && keyCode <= kbCtrlZ)
        return static_cast<char>('A' + keyCode - 1);
    return 0;
}

ushort getCtrlCode(char c) {
    unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'Z')
        return static_cast<ushort>(u - 'A' + 1);
    return 0;
}

std::string_view KeyDownEvent::getText() const {
    // The view points into the event itself and has no NUL behind it, so it must not outlive the
    // event.
    if (textLength > 0)
        return std::string_view(text, textLength);
    return {};
}

TEvent TEvent::key(ushort keyCode, ushort controlKeyState) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = keyCode;
    e.keyDown.controlKeyState = controlKeyState;
    // Printable ASCII keys carry their text, as typed keys do.
    unsigned char c = keyCode & 0xff;
    if (c >= 0x20 && c < 0x7f) {
        e.keyDown.text[0] = static_cast<char>(c);
        e.keyDown.textLength = 1;
    }
    return e;
}

TEvent TEvent::text(std::string_view utf8) {
    TEvent e;
    e.what = evKeyDown;
    size_t n = std::min(utf8.size(), sizeof(e.keyDown.text));
    std::memcpy(e.keyDown.text, utf8.data(), n);
    e.keyDown.textLength = static_cast<uchar>(n);
    // A non-ASCII character has no key code; it is found through getText().
    if (n == 1 && static_cast<unsigned char>(utf8[0]) < 0x80)
        e.keyDown.keyCode = static_cast<unsigned char>(utf8[0]);
    else
        e.keyDown.keyCode = kbNoKey;
    return e;
}

TEvent TEvent::pasted(std::string text) {
    // Kept for as many pastes as could be waiting at once; an event is
    // handled long before so many more arrive.
    static std::deque<std::string> kept;
    const size_t keptPastes = 8;
    kept.push_back(std::move(text));
    // Adding and removing at the ends of a deque leaves its other elements in place, so an event's
    // pointer holds until the eighth paste after it drops the string.
    if (kept.size() > keptPastes)
        kept.pop_front();
    TEvent e;
    e.what = evPaste;
    e.paste.text = &kept.back();
    return e;
}

TEvent TEvent::command(ushort command, void* infoPtr) {
    TEvent e;
    e.what = evCommand;
    e.message.command = command;
    e.message.infoPtr = infoPtr;
    return e;
}

TEvent TEvent::broadcast(ushort command, void* infoPtr) {
    TEvent e = TEvent::command(command, infoPtr);
    e.what = evBroadcast;
    return e;
}

TEvent TEvent::mouseEvent(ushort what, TPoint where, uchar buttons, ushort eventFlags) {
    TEvent e;
    e.what = what;
    e.mouse.where = where;
    e.mouse.buttons = buttons;
    e.mouse.eventFlags = eventFlags;
    e.mouse.controlKeyState = 0;
    e.mouse.wheel = 0;
    return e;
}
