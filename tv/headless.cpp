#include "tv/headless.h"
#include "tv/drawbuf.h"
#include "tv/screenupdate.h"

THeadlessBackend::THeadlessBackend(int width, int height)
    : shown(static_cast<size_t>(width * height)), width_(width), height_(height) {}

THeadlessBackend* THeadlessBackend::install(int width, int height) {
    auto backend = std::make_unique<THeadlessBackend>(width, height);
    THeadlessBackend* raw = backend.get();
    TScreen::setBackend(std::move(backend));
    // Under test every update that draws less than the whole screen is
    // checked against a full redraw: a stale cell fails the test.
    TScreenUpdate::checked = true;
    return raw;
}

void THeadlessBackend::post(const TEvent& event) {
    script.emplace_back(event);
}

void THeadlessBackend::key(ushort keyCode, ushort controlKeyState) {
    post(TEvent::key(keyCode, controlKeyState));
}

void THeadlessBackend::type(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8::charLength(text, i);
        post(TEvent::text(text.substr(i, n)));
        i += n;
    }
}

void THeadlessBackend::click(TPoint where, uchar buttons, bool doubleClick) {
    post(TEvent::mouseEvent(evMouseDown, where, buttons, doubleClick ? meDoubleClick : 0));
    post(TEvent::mouseEvent(evMouseUp, where, 0));
}

void THeadlessBackend::check(std::function<void()> step) {
    script.emplace_back(std::move(step));
}

void THeadlessBackend::resize(int width, int height) {
    check([this, width, height] {
        width_ = width;
        height_ = height;
        shown.assign(static_cast<size_t>(width * height), TScreenCell{});
        wakeUp = true;
    });
}

void THeadlessBackend::flush(const std::vector<TScreenCell>& cells, TPoint cursor,
                             bool cursorVisible, bool) {
    if (cells.size() == shown.size())
        shown = cells;
    cursor_ = cursor;
    cursorVisible_ = cursorVisible;
    ++flushCount;
}

bool THeadlessBackend::getEvent(TEvent& event, bool wait) {
    // Checks run in order with the events around them; a check may queue
    // more steps.
    while (!script.empty()) {
        Step step = std::move(script.front());
        script.pop_front();
        if (auto* e = std::get_if<TEvent>(&step)) {
            event = *e;
            return true;
        }
        std::get<std::function<void()>>(step)();
        if (wakeUp) {
            wakeUp = false;
            return false;
        }
    }
    if (wait)
        throw THeadlessStarved();
    return false;
}

void THeadlessBackend::suspend() {
    terminalLog.push_back("suspend");
}
void THeadlessBackend::resume() {
    terminalLog.push_back("resume");
}
void THeadlessBackend::clearScreen() {
    terminalLog.push_back("clear");
}
void THeadlessBackend::waitForKey() {
    terminalLog.push_back("waitForKey");
}

std::string THeadlessBackend::row(int y) const {
    return text(0, y, width_);
}

std::string THeadlessBackend::text(int x, int y, int len) const {
    std::string out;
    if (y < 0 || y >= height_)
        return out;
    for (int i = x; i < x + len && i < width_; ++i) {
        char32_t c = shown[static_cast<size_t>(y * width_ + i)].ch;
        if (c != 0)
            utf8::append(out, c);
    }
    return out;
}

uchar THeadlessBackend::attr(int x, int y) const {
    return shown[static_cast<size_t>(y * width_ + x)].attr;
}

char32_t THeadlessBackend::ch(int x, int y) const {
    return shown[static_cast<size_t>(y * width_ + x)].ch;
}

TPoint THeadlessBackend::find(std::string_view needle) const {
    for (int y = 0; y < height_; ++y) {
        std::string r = row(y);
        size_t p = r.find(needle);
        if (p != std::string::npos)
            return {utf8::width(std::string_view(r).substr(0, p)), y};
    }
    return {-1, -1};
}
