#include "tv/keydecoder.h"
#include "tv/keys.h"
#include <cstdlib>

namespace {

const char ESC = '\x1b';
// An escape sequence longer than this without its final byte is noise.
const size_t maxSequence = 32;

// F11 and F12 with a modifier, as the PC BIOS reports them.
const ushort kbShiftF11 = 0x8700, kbShiftF12 = 0x8800, kbCtrlF11 = 0x8900, kbCtrlF12 = 0x8a00,
             kbAltF11 = 0x8b00, kbAltF12 = 0x8c00;

// The keys that escape sequences name, before modifiers are applied.
enum class Named {
    none,
    up,
    down,
    left,
    right,
    home,
    end,
    pgUp,
    pgDn,
    ins,
    del,
    backTab,
    f1, // f1 .. f12 follow in order
};

Named fkey(int n) {
    return static_cast<Named>(static_cast<int>(Named::f1) + n - 1);
}

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
ushort stateOf(int modifiers) {
    int bits = modifiers > 1 ? modifiers - 1 : 0;
    ushort state = 0;
    if (bits & 1)
        state |= kbShift;
    if (bits & (2 | 8))
        state |= kbAltShift;
    if (bits & 4)
        state |= kbCtrlShift;
    return state;
}

// The classic key code of a named key under the given control-key state.
ushort classicCode(Named key, ushort state) {
    bool shift = state & kbShift, ctrl = state & kbCtrlShift, alt = state & kbAltShift;
    switch (key) {
    case Named::up:
        return kbUp;
    case Named::down:
        return kbDown;
    case Named::left:
        return ctrl ? kbCtrlLeft : kbLeft;
    case Named::right:
        return ctrl ? kbCtrlRight : kbRight;
    case Named::home:
        return ctrl ? kbCtrlHome : kbHome;
    case Named::end:
        return ctrl ? kbCtrlEnd : kbEnd;
    case Named::pgUp:
        return ctrl ? kbCtrlPgUp : kbPgUp;
    case Named::pgDn:
        return ctrl ? kbCtrlPgDn : kbPgDn;
    case Named::ins:
        return shift ? kbShiftIns : ctrl ? kbCtrlIns : kbIns;
    case Named::del:
        return shift ? kbShiftDel : ctrl ? kbCtrlDel : kbDel;
    case Named::backTab:
        return kbShiftTab;
    case Named::none:
        return kbNoKey;
    default:
        break;
    }
    int n = static_cast<int>(key) - static_cast<int>(Named::f1) + 1;
    if (n == 11)
        return alt ? kbAltF11 : ctrl ? kbCtrlF11 : shift ? kbShiftF11 : kbF11;
    if (n == 12)
        return alt ? kbAltF12 : ctrl ? kbCtrlF12 : shift ? kbShiftF12 : kbF12;
    ushort base = alt ? kbAltF1 : ctrl ? kbCtrlF1 : shift ? kbShiftF1 : kbF1;
    return static_cast<ushort>(base + (n - 1) * 0x100);
}

// The key of a CSI or SS3 sequence ending in a letter.
Named letterKey(char final) {
    switch (final) {
    case 'A':
        return Named::up;
    case 'B':
        return Named::down;
    case 'C':
        return Named::right;
    case 'D':
        return Named::left;
    case 'H':
        return Named::home;
    case 'F':
        return Named::end;
    case 'Z':
        return Named::backTab;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return fkey(final - 'P' + 1);
    default:
        return Named::none;
    }
}

// The key of a vt220-style sequence CSI number ~.
Named tildeKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return Named::home;
    case 2:
        return Named::ins;
    case 3:
        return Named::del;
    case 4:
    case 8:
        return Named::end;
    case 5:
        return Named::pgUp;
    case 6:
        return Named::pgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return fkey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return fkey(number - 11);
    case 23:
    case 24:
        return fkey(number - 12);
    default:
        return Named::none;
    }
}

bool isContinuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// Splits "1;5" into numbers; an empty field counts as missing (0).
std::vector<int> parseParams(std::string_view params) {
    std::vector<int> numbers;
    int value = 0;
    bool inSub = false; // after ':' (sub-parameters, ignored)
    for (char c : params) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
            inSub = false;
        } else if (c == ':') {
            inSub = true;
        } else if (c >= '0' && c <= '9' && !inSub) {
            value = std::min(value * 10 + (c - '0'), 100000);
        }
    }
    numbers.push_back(value);
    return numbers;
}

} // namespace

TKeyDecoder::TKeyDecoder() = default;

void TKeyDecoder::addSequence(std::string_view bytes, ushort keyCode, ushort controlKeyState) {
    if (bytes.size() < 2 || bytes[0] != ESC)
        return;
    for (Sequence& s : table)
        if (s.bytes == bytes) {
            s.keyCode = keyCode;
            s.controlKeyState = controlKeyState;
            return;
        }
    table.push_back({std::string(bytes), keyCode, controlKeyState});
}

void TKeyDecoder::feed(std::string_view bytes, long long nowMs) {
    now = nowMs;
    input.append(bytes.data(), bytes.size());
    decode(false);
    if (!input.empty())
        pendingTime = nowMs;
}

void TKeyDecoder::flushPending(long long nowMs) {
    now = nowMs;
    decode(true);
}

void TKeyDecoder::discard() {
    input.clear();
    events.clear();
    inPaste = false;
    pasteText.clear();
}

bool TKeyDecoder::next(TEvent& event) {
    if (events.empty())
        return false;
    event = events.front();
    events.pop_front();
    return true;
}

void TKeyDecoder::decode(bool final) {
    std::string_view view(input);
    size_t pos = 0;
    while (pos < view.size()) {
        if (inPaste) {
            size_t used = takePaste(view.substr(pos));
            pos += used;
            if (inPaste)
                break;
            continue;
        }
        size_t used = decodeOne(view.substr(pos), final);
        if (used == 0)
            break;
        pos += used;
    }
    input.erase(0, pos);
}

size_t TKeyDecoder::takePaste(std::string_view s) {
    static constexpr std::string_view pasteEnd = "\x1b[201~";
    size_t end = s.find(pasteEnd);
    if (end != std::string_view::npos) {
        pasteText.append(s.data(), end);
        events.push_back(TEvent::pasted(std::move(pasteText)));
        pasteText.clear();
        inPaste = false;
        return end + pasteEnd.size();
    }
    // Keep back a tail that may be the start of the end mark.
    size_t kept = std::min(s.size(), pasteEnd.size() - 1);
    while (kept > 0 && s.substr(s.size() - kept) != pasteEnd.substr(0, kept))
        --kept;
    pasteText.append(s.data(), s.size() - kept);
    return s.size() - kept;
}

size_t TKeyDecoder::decodeOne(std::string_view s, bool final) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ESC)
        return decodeEscape(s, final);
    if (c < 0x20 || c == 0x7f) {
        emitControl(c);
        return 1;
    }
    if (c < 0x80) {
        events.push_back(TEvent::text(s.substr(0, 1)));
        return 1;
    }
    return decodeUtf8(s, final);
}

// A valid UTF-8 character is text; a byte with the high bit set that does
// not start one (or whose sequence breaks off) is a Meta+key.
size_t TKeyDecoder::decodeUtf8(std::string_view s, bool final) {
    unsigned char lead = static_cast<unsigned char>(s[0]);
    size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                    : lead >= 0xe0 && lead <= 0xef ? 3
                    : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                   : 0;
    for (size_t i = 1; i < length; ++i) {
        if (i >= s.size()) {
            if (!final)
                return 0;
            length = 0;
            break;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool ok = isContinuation(c);
        if (i == 1) {
            // Overlong forms, surrogates and code points past U+10FFFF.
            if (lead == 0xe0)
                ok = ok && c >= 0xa0;
            else if (lead == 0xed)
                ok = ok && c < 0xa0;
            else if (lead == 0xf0)
                ok = ok && c >= 0x90;
            else if (lead == 0xf4)
                ok = ok && c < 0x90;
        }
        if (!ok) {
            length = 0;
            break;
        }
    }
    if (length == 0) {
        emitAlt(lead & 0x7f);
        return 1;
    }
    events.push_back(TEvent::text(s.substr(0, length)));
    return length;
}

size_t TKeyDecoder::decodeEscape(std::string_view s, bool final) {
    if (s.size() == 1) {
        if (!final)
            return 0;
        emitKey(kbEsc);
        return 1;
    }
    bool unfinished = false;
    if (size_t used = decodeTable(s, unfinished))
        return used;
    if (unfinished && !final)
        return 0;

    unsigned char second = static_cast<unsigned char>(s[1]);
    if (second == '[')
        return decodeCsi(s, final);
    if (second == 'O')
        return decodeSs3(s, final);
    if (second == ESC) {
        // ESC ESC [ ... is Alt with a cursor or function key (rxvt).
        if (s.size() > 2 && (s[2] == '[' || s[2] == 'O')) {
            size_t first = events.size();
            size_t used = decodeEscape(s.substr(1), final);
            if (used == 0)
                return 0;
            for (size_t i = first; i < events.size(); ++i)
                if (events[i].what == evKeyDown) {
                    TEvent& e = events[i];
                    e.keyDown.controlKeyState |= kbAltShift;
                    if (e.keyDown.keyCode >= kbF1 && e.keyDown.keyCode <= kbF10)
                        e.keyDown.keyCode = static_cast<ushort>(e.keyDown.keyCode - kbF1 + kbAltF1);
                }
            return used + 1;
        }
        if (s.size() == 2 && !final)
            return 0;
        emitKey(kbEsc);
        return 1;
    }
    if (second >= 0x80) {
        // Alt with a non-ASCII character: nothing takes it; keep the text.
        emitKey(kbEsc);
        return 1;
    }
    emitAlt(second);
    return 2;
}

// The sequences read from terminfo, longest match first.
size_t TKeyDecoder::decodeTable(std::string_view s, bool& unfinished) {
    const Sequence* best = nullptr;
    for (const Sequence& seq : table) {
        std::string_view b(seq.bytes);
        if (s.substr(0, b.size()) == b) {
            if (!best || b.size() > best->bytes.size())
                best = &seq;
        } else if (b.size() > s.size() && b.substr(0, s.size()) == s) {
            unfinished = true;
        }
    }
    if (!best)
        return 0;
    emitKey(best->keyCode, best->controlKeyState);
    return best->bytes.size();
}

size_t TKeyDecoder::decodeCsi(std::string_view s, bool final) {
    if (s.size() == 2) {
        if (!final)
            return 0;
        emitAlt('[');
        return 2;
    }
    if (s[2] == '[')
        return decodeLinuxFKey(s, final);
    if (s[2] == '<')
        return decodeSgrMouse(s, final);
    if (s[2] == 'M')
        return decodeX10Mouse(s, final);

    size_t j = 2;
    while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3f)
        ++j;
    size_t paramsEnd = j;
    // rxvt ends Shift+key with '$', which is an intermediate byte elsewhere.
    while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2f && s[j] != '$')
        ++j;
    if (j >= s.size()) {
        if (!final && s.size() < maxSequence)
            return 0;
        return s.size(); // noise
    }
    unsigned char finalByte = static_cast<unsigned char>(s[j]);
    if (finalByte != '$' && (finalByte < 0x40 || finalByte > 0x7e))
        return j; // broken off: drop it, decode the byte that broke it
    std::string_view params = s.substr(2, paramsEnd - 2);
    if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '='))
        return j + 1; // a report, not a key
    if (params == "200" && finalByte == '~') {
        inPaste = true;
        return j + 1;
    }
    if (params == "201" && finalByte == '~')
        return j + 1; // the end of a paste whose start was lost
    std::vector<int> numbers = parseParams(params);
    int number = numbers[0];
    int modifiers = numbers.size() > 1 ? numbers[1] : 1;
    emitCsiKey(static_cast<char>(finalByte), number, modifiers);
    return j + 1;
}

void TKeyDecoder::emitCsiKey(char final, int number, int modifiers) {
    ushort state = stateOf(modifiers);
    Named key = Named::none;
    switch (final) {
    case '~':
        key = tildeKey(number);
        break;
    case '$': // rxvt: Shift, '^' Ctrl, '@' Ctrl+Shift
        key = tildeKey(number);
        state |= kbShift;
        break;
    case '^':
        key = tildeKey(number);
        state |= kbCtrlShift;
        break;
    case '@':
        key = tildeKey(number);
        state |= kbShift | kbCtrlShift;
        break;
    case 'a': // rxvt: Shift+arrows
    case 'b':
    case 'c':
    case 'd':
        key = letterKey(static_cast<char>(final - 'a' + 'A'));
        state |= kbShift;
        break;
    default:
        key = letterKey(final);
        break;
    }
    if (key == Named::none)
        return;
    if (key == Named::backTab)
        state |= kbShift;
    emitKey(classicCode(key, state), state);
}

size_t TKeyDecoder::decodeSs3(std::string_view s, bool final) {
    size_t j = 2;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9')
        ++j;
    if (j >= s.size()) {
        if (!final)
            return 0;
        if (s.size() == 2) {
            emitAlt('O');
            return 2;
        }
        return s.size();
    }
    int modifiers = j > 2 ? std::atoi(std::string(s.substr(2, j - 2)).c_str()) : 1;
    char final_ = s[j];
    ushort state = stateOf(modifiers);
    if (final_ >= 'a' && final_ <= 'd') {
        // rxvt: Ctrl+arrows.
        state |= kbCtrlShift;
        Named key = letterKey(static_cast<char>(final_ - 'a' + 'A'));
        emitKey(classicCode(key, state), state);
    } else if (final_ == 'M') {
        emitKey(kbEnter, state); // keypad Enter
    } else if (final_ >= 'j' && final_ <= 'y') {
        // The keypad in application mode sends its characters this way.
        static const char keypad[] = "*+,-./0123456789";
        events.push_back(TEvent::text(std::string_view(&keypad[final_ - 'j'], 1)));
    } else if (Named key = letterKey(final_); key != Named::none) {
        emitKey(classicCode(key, state), state);
    }
    return j + 1;
}

// The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
size_t TKeyDecoder::decodeLinuxFKey(std::string_view s, bool final) {
    if (s.size() < 4) {
        if (!final)
            return 0;
        emitAlt('[');
        return 2;
    }
    if (s[3] >= 'A' && s[3] <= 'E')
        emitKey(classicCode(fkey(s[3] - 'A' + 1), 0));
    return 4;
}

// ESC [ < button ; column ; row M (press) or m (release).
size_t TKeyDecoder::decodeSgrMouse(std::string_view s, bool final) {
    size_t j = 3;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'))
        ++j;
    if (j >= s.size()) {
        if (!final && s.size() < maxSequence)
            return 0;
        return s.size();
    }
    if (s[j] != 'M' && s[j] != 'm')
        return j;
    std::vector<int> numbers = parseParams(s.substr(3, j - 3));
    if (numbers.size() == 3)
        emitMouse(numbers[0], numbers[1], numbers[2], s[j] == 'm');
    return j + 1;
}

// ESC [ M and three bytes, each the value + 32 (the fallback without SGR).
size_t TKeyDecoder::decodeX10Mouse(std::string_view s, bool final) {
    if (s.size() < 6)
        return final ? s.size() : 0;
    int code = static_cast<unsigned char>(s[3]) - 32;
    int x = static_cast<unsigned char>(s[4]) - 32;
    int y = static_cast<unsigned char>(s[5]) - 32;
    bool release = (code & 3) == 3 && !(code & (32 | 64));
    emitMouse(code, x, y, release);
    return 6;
}

void TKeyDecoder::emitMouse(int code, int x, int y, bool release) {
    TPoint where(std::max(x - 1, 0), std::max(y - 1, 0));
    ushort state = 0;
    if (code & 4)
        state |= kbShift;
    if (code & 8)
        state |= kbAltShift;
    if (code & 16)
        state |= kbCtrlShift;
    int button = code & 3;
    uchar mask = button == 0   ? mbLeftButton
                 : button == 1 ? mbMiddleButton
                 : button == 2 ? mbRightButton
                               : 0;
    TEvent e;
    if (code & 64) {
        if (button > 1 || release)
            return; // sideways scrolling
        e = TEvent::mouseEvent(evMouseWheel, where, buttonsHeld);
        e.mouse.wheel = button == 0 ? mwUp : mwDown;
    } else if (code & 32) {
        e = TEvent::mouseEvent(evMouseMove, where, static_cast<uchar>(buttonsHeld | mask),
                               meMouseMoved);
    } else if (release) {
        buttonsHeld = mask ? static_cast<uchar>(buttonsHeld & ~mask) : 0;
        e = TEvent::mouseEvent(evMouseUp, where, buttonsHeld);
    } else {
        if (mask == 0)
            return;
        buttonsHeld |= mask;
        ushort flags = 0;
        if (mask == lastPressButton && where == lastPressWhere &&
            now - lastPressTime <= doubleClickMs) {
            flags = meDoubleClick;
            lastPressTime = -doubleClickMs * 1000; // a third click starts afresh
        } else {
            lastPressTime = now;
        }
        lastPressButton = mask;
        lastPressWhere = where;
        e = TEvent::mouseEvent(evMouseDown, where, buttonsHeld, flags);
    }
    e.mouse.controlKeyState = state;
    events.push_back(e);
}

void TKeyDecoder::emitKey(ushort keyCode, ushort controlKeyState) {
    if (keyCode == kbNoKey)
        return;
    events.push_back(TEvent::key(keyCode, controlKeyState));
}

void TKeyDecoder::emitControl(unsigned char c, ushort extraState) {
    switch (c) {
    case '\t':
        emitKey(kbTab, extraState);
        return;
    case '\r':
    case '\n':
        emitKey(kbEnter, extraState);
        return;
    case 0x08:
    case 0x7f:
        emitKey(kbBack, extraState);
        return;
    case 0x00: // Ctrl+Space: no classic key
        return;
    default:
        emitKey(c, static_cast<ushort>(kbCtrlShift | extraState));
    }
}

// Alt with an ASCII character, from an ESC prefix or a Meta byte.
void TKeyDecoder::emitAlt(unsigned char c) {
    if (c < 0x20 || c == 0x7f) {
        emitControl(c, kbAltShift);
        return;
    }
    ushort code = getAltCode(static_cast<char>(c));
    if (c == '-')
        code = kbAltMinus;
    else if (c == '=')
        code = kbAltEqual;
    if (code != 0) {
        emitKey(code, kbAltShift);
        return;
    }
    // Alt with punctuation: no classic code, and it types nothing.
    TEvent e = TEvent::key(c, kbAltShift);
    e.keyDown.textLength = 0;
    events.push_back(e);
}
