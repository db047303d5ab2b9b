#ifndef TV_HEADLESS_H
#define TV_HEADLESS_H

#include "tv/event.h"
#include "tv/screen.h"
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The backend for tests: no terminal. A test queues input events and checks
// (functions run when the program asks for input, so the screen they look
// at is the one the user would see at that moment), then runs the program.
//
//   auto* hb = THeadlessBackend::install();   // before making the app
//   hb->key(kbAltF); hb->check([&] { EXPECT_EQ(hb->row(1), ...); });
//   hb->key(kbEsc); hb->key(kbAltX);
//   TMyApp app; app.run();
//
// When the queue runs dry while the program waits for input, getEvent
// throws THeadlessStarved: a script that does not end the program is a
// broken test, not a hang.
class THeadlessStarved : public std::runtime_error {
public:
    THeadlessStarved() : std::runtime_error("headless backend: the program waits for input") {}
};

class THeadlessBackend : public TDisplayBackend {
public:
    explicit THeadlessBackend(int width = 80, int height = 25);
    // Makes a headless backend and installs it as the screen's backend.
    static THeadlessBackend* install(int width = 80, int height = 25);

    // Script.
    void post(const TEvent& event);
    void key(ushort keyCode, ushort controlKeyState = 0);
    void type(std::string_view utf8); // one key event per character
    void click(TPoint where, uchar buttons = mbLeftButton, bool doubleClick = false);
    void check(std::function<void()> step);
    void resize(int width, int height);
    bool idle() const { return script.empty(); }

    // The screen as last shown.
    std::string row(int y) const;                  // UTF-8, trailing blanks kept
    std::string text(int x, int y, int len) const; // part of a row
    uchar attr(int x, int y) const;
    char32_t ch(int x, int y) const;
    TPoint cursorPos() const { return cursor_; }
    bool cursorShown() const { return cursorVisible_; }
    int flushes() const { return flushCount; }
    // Finds text on the screen; (-1, -1) when absent.
    TPoint find(std::string_view utf8) const;

    // What the program did with the terminal, in order: "suspend",
    // "resume", "clear", "waitForKey".
    std::vector<std::string> terminalLog;

    // TDisplayBackend
    TPoint size() const override { return {width_, height_}; }
    void flush(const std::vector<TScreenCell>& cells, TPoint cursor, bool cursorVisible,
               bool blockCursor) override;
    bool getEvent(TEvent& event, bool wait) override;
    void suspend() override;
    void resume() override;
    void clearScreen() override;
    void waitForKey() override;

private:
    using Step = std::variant<TEvent, std::function<void()>>;
    std::deque<Step> script;
    std::vector<TScreenCell> shown;
    int width_, height_;
    TPoint cursor_;
    bool cursorVisible_ = false;
    int flushCount = 0;
    bool wakeUp = false; // a step changed the screen: repaint before going on
};

#endif
