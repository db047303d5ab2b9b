#ifndef TV_SCREEN_H
#define TV_SCREEN_H

#include "tv/objects.h"
#include <functional>
#include <memory>
#include <vector>

struct TEvent;

// One character cell of the screen. A double-width character occupies its
// cell and the next one, whose ch is 0.
struct TScreenCell {
    char32_t ch = U' ';
    uchar attr = 0x07;
    friend bool operator==(const TScreenCell& a, const TScreenCell& b) {
        return a.ch == b.ch && a.attr == b.attr;
    }
    friend bool operator!=(const TScreenCell& a, const TScreenCell& b) { return !(a == b); }
};

// What turns the cell buffer into output and input into events: the
// terminal (ncursesw) or, for tests, the headless backend.
class TDisplayBackend {
public:
    virtual ~TDisplayBackend() = default;

    virtual TPoint size() const = 0;
    // Shows the cells (width * height, row by row) and the cursor.
    virtual void flush(const std::vector<TScreenCell>& cells, TPoint cursor, bool cursorVisible,
                       bool blockCursor) = 0;
    // Takes the next input event. With wait it blocks until there is one;
    // without, it returns false at once when none is waiting.
    virtual bool getEvent(TEvent& event, bool wait) = 0;

    // Leaves full-screen mode for a child program (normal screen, cooked
    // mode, visible cursor) and comes back.
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // Clears the terminal while suspended (the child's empty screen).
    virtual void clearScreen() = 0;
    // While suspended: waits until a key is waiting, without taking it; it
    // becomes the next key event after resume().
    virtual void waitForKey() = 0;
    // Drops whatever was typed and not yet taken as an event: while
    // suspended, so that a child started next does not read it as its
    // answer; when a message box opens, so that keys typed before it
    // showed do not answer it.
    virtual void discardInput() {}
    // Whether the terminal can show colours (false: monochrome palette).
    virtual bool hasColors() const { return true; }
};

// The screen: the cell buffer that views draw into, the cursor, and the
// backend that shows it.
class TScreen {
public:
    static int screenWidth, screenHeight;
    static std::vector<TScreenCell> buffer;
    static TPoint cursor;
    static bool cursorVisible, cursorBlock;

    // Installs a backend (the framework owns it from then on). Without one,
    // the application makes the terminal backend when it starts.
    static void setBackend(std::unique_ptr<TDisplayBackend> backend);
    static TDisplayBackend* backend();
    static void releaseBackend();

    // Follows the backend's size; true when it changed.
    static bool updateSize();
    static TScreenCell& at(int x, int y) { return buffer[y * screenWidth + x]; }
    static void flush();

    static void suspend();
    static void resume();
    static void clearScreen();
    static void waitForKey();
    static void discardInput();
    static bool suspended();

    // Runs when the program is told to end by SIGTERM or SIGHUP, from the
    // event loop (not from the signal handler), before the terminal is
    // restored and the process exits: the place to save unsaved texts.
    static std::function<void()> terminateHook;

private:
    static std::unique_ptr<TDisplayBackend> backend_;
    static bool suspended_;
};

#endif
