#ifndef TV_EVENT_H
#define TV_EVENT_H

#include "tv/commands.h"
#include "tv/objects.h"
#include <string>
#include <string_view>

struct MouseEventType {
    TPoint where;
    ushort eventFlags;      // meMouseMoved, meDoubleClick
    ushort controlKeyState; // kbShift, kbCtrlShift, kbAltShift
    uchar buttons;          // mbLeftButton, ...
    uchar wheel;            // mwUp, mwDown
};

struct CharScanType {
    uchar charCode;
    uchar scanCode;
};

struct KeyDownEvent {
    union {
        ushort keyCode;
        CharScanType charScan;
    };
    ushort controlKeyState;
    // The typed text in UTF-8 (one character), also for characters beyond
    // ASCII, whose keyCode is kbNoKey.
    char text[8];
    uchar textLength;

    // The printable text of the key, empty for control and function keys.
    std::string_view getText() const;
};

// The pasted text, held by the framework until a few later pastes have
// come (events are copied by value; a view reads it while it handles the
// event).
struct PasteEvent {
    const std::string* text;
};

struct MessageEvent {
    ushort command;
    union {
        void* infoPtr;
        long infoLong;
        ushort infoWord;
        short infoInt;
        uchar infoByte;
        char infoChar;
    };
};

struct TEvent {
    ushort what;
    union {
        MouseEventType mouse;
        KeyDownEvent keyDown;
        MessageEvent message;
        PasteEvent paste;
    };

    TEvent() : what(evNothing), keyDown() {}

    static TEvent key(ushort keyCode, ushort controlKeyState = 0);
    static TEvent text(std::string_view utf8);
    static TEvent pasted(std::string text);
    static TEvent command(ushort command, void* infoPtr = nullptr);
    static TEvent broadcast(ushort command, void* infoPtr = nullptr);
    static TEvent mouseEvent(ushort what, TPoint where, uchar buttons = mbLeftButton,
                             ushort eventFlags = 0);
};

#endif
