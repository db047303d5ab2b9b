#ifndef TV_KEYDECODER_H
#define TV_KEYDECODER_H

#include "tv/event.h"
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Turns the bytes a terminal sends into key and mouse events: UTF-8 text,
// control characters, Alt+key (as an ESC prefix or as a byte with the high
// bit set), the escape sequences of the function and cursor keys in the
// xterm, vt220, rxvt and Linux console forms with xterm's modifier
// parameters, SGR and X10 mouse reports, and bracketed pastes (everything
// between ESC [ 200 ~ and ESC [ 201 ~ becomes one evPaste event, so that no
// pasted byte is taken as a key).
//
// It knows no terminal and no clock: the caller feeds the bytes with the
// time they arrived. A lone ESC (or an unfinished sequence) may be the start
// of something longer, so it stays pending: the caller waits up to
// escTimeoutMs for more bytes and then calls flushPending(), which decodes
// what is there as it stands (a lone ESC becomes the Esc key).
class TKeyDecoder {
public:
    static constexpr long long escTimeoutMs = 60;
    static constexpr long long doubleClickMs = 300;

    TKeyDecoder();

    // Adds a sequence the terminal sends for a key (read from terminfo). It
    // wins over the built-in forms. Only sequences starting with ESC are
    // taken: single control bytes are decoded the same way everywhere.
    void addSequence(std::string_view bytes, ushort keyCode, ushort controlKeyState = 0);

    void feed(std::string_view bytes, long long nowMs);
    // Takes the next decoded event; false when none is complete.
    bool next(TEvent& event);

    // Bytes that wait for the Esc timeout. A paste in progress waits for
    // its end, however long it takes to arrive.
    bool hasPending() const { return !input.empty() && !inPaste; }
    // When the pending bytes arrived; they are due after escTimeoutMs.
    long long pendingSince() const { return pendingTime; }
    void flushPending(long long nowMs);
    // Forgets every byte and event not yet taken, a paste in progress too.
    void discard();

private:
    struct Sequence {
        std::string bytes;
        ushort keyCode;
        ushort controlKeyState;
    };
    std::vector<Sequence> table;
    std::string input;
    long long pendingTime = 0;
    long long now = 0;
    std::deque<TEvent> events;
    bool inPaste = false;
    std::string pasteText; // the paste so far

    // Mouse state: buttons held, and the last press for double clicks.
    uchar buttonsHeld = 0;
    uchar lastPressButton = 0;
    TPoint lastPressWhere{-1, -1};
    long long lastPressTime = -1000000;

    void decode(bool final);
    // Takes paste content from the start of s; returns the bytes used.
    size_t takePaste(std::string_view s);
    // Each returns the bytes used (at least 1), or 0 when the bytes so far
    // are an unfinished sequence that more input may complete.
    size_t decodeOne(std::string_view s, bool final);
    size_t decodeEscape(std::string_view s, bool final);
    size_t decodeTable(std::string_view s, bool& unfinished);
    size_t decodeCsi(std::string_view s, bool final);
    size_t decodeSs3(std::string_view s, bool final);
    size_t decodeLinuxFKey(std::string_view s, bool final);
    size_t decodeSgrMouse(std::string_view s, bool final);
    size_t decodeX10Mouse(std::string_view s, bool final);
    size_t decodeUtf8(std::string_view s, bool final);

    void emitKey(ushort keyCode, ushort controlKeyState = 0);
    void emitControl(unsigned char c, ushort extraState = 0);
    void emitAlt(unsigned char c);
    void emitCsiKey(char final, int number, int modifiers);
    void emitMouse(int code, int x, int y, bool release);
};

#endif
