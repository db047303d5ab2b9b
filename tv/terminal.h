#ifndef TV_TERMINAL_H
#define TV_TERMINAL_H

#include "tv/keydecoder.h"
#include "tv/screen.h"
#include "tv/screenrenderer.h"
#include <memory>
#include <string>
#include <termios.h>
#include <vector>

struct screen; // ncurses' SCREEN

// Makes the backend for the terminal on standard input and output. When
// there is none to use (not a tty, TERM unset or unknown, no terminfo entry)
// it prints one line "<program>: <reason>" on standard error and exits with
// status 1, before touching the terminal.
std::unique_ptr<TDisplayBackend> makeTerminalBackend();

// The backend for a real terminal. ncursesw sets the terminal up and takes
// it back; frames go out through a TScreenRenderer, one write() each, with
// what it may send taken from the terminfo entry. Input is read from the tty
// directly and decoded by TKeyDecoder; the backend blocks in poll() while
// idle (no timer at all, except the short wait that tells a lone Esc from
// the start of an escape sequence).
//
// getEvent() also returns false, even when asked to wait, after the
// terminal changed size: size() then reports the new size and the whole
// screen is sent again at the next flush().
//
// The terminal is put back as it was found on every way out: destruction,
// SIGTERM, SIGHUP and SIGINT (seen by the event loop, which runs
// TScreen::terminateHook first and exits with 128 + the signal; before the
// first getEvent(), or when the signal comes a second time, the handler
// restores and exits at once), a terminal that goes away, fatal signals
// (restored, then the signal's own action), and std::terminate.
class TTerminalBackend : public TDisplayBackend {
public:
    explicit TTerminalBackend(const std::string& term);
    ~TTerminalBackend() override;
    TTerminalBackend(const TTerminalBackend&) = delete;
    TTerminalBackend& operator=(const TTerminalBackend&) = delete;

    TPoint size() const override;
    void flush(const std::vector<TScreenCell>& cells, TPoint cursor, bool cursorVisible,
               bool blockCursor) override;
    bool getEvent(TEvent& event, bool wait) override;
    void suspend() override;
    void resume() override;
    void clearScreen() override;
    void waitForKey() override;
    void discardInput() override;
    bool hasColors() const override {
        return renderer.capabilities().colors != TTerminalCaps::Colors::mono;
    }

    // Leaves full-screen mode for good; safe to call more than once.
    void restore();

private:
    ::screen* term = nullptr;
    struct termios original {};
    TScreenRenderer renderer{TTerminalCaps{}};
    TKeyDecoder decoder;
    bool suspended = false;
    bool restored = false;
    bool terminating = false; // the terminate hook runs

    void setUpRenderer();
    void setUpKeys();
    void setUpResetBytes();
    void send(const std::string& bytes);
    void sendModesOn();
    void leaveScreen();
    bool handleSignals();
    void checkSize();
    void readInput();
    [[noreturn]] void terminate(int signal);
};

#endif
