#include "tv/program.h"
#include "tv/desktop.h"
#include "tv/screen.h"
#include "tv/screenupdate.h"
#include <stdexcept>
#include "tv/menus.h"
#include "tv/statusline.h"

namespace tvinternal {
bool memoryReserveUsed();
} // namespace tvinternal

TProgram* TProgram::application = nullptr;
TStatusLine* TProgram::statusLine = nullptr;
TMenuBar* TProgram::menuBar = nullptr;
TDeskTop* TProgram::deskTop = nullptr;
bool TProgram::screenDirty = true;

TProgInit::TProgInit(TStatusLine* (*cStatusLine)(TRect), TMenuBar* (*cMenuBar)(TRect),
                     TDeskTop* (*cDeskTop)(TRect))
    : createStatusLine(cStatusLine), createMenuBar(cMenuBar), createDeskTop(cDeskTop) {}

TProgram::TProgram()
    : TProgInit(&TProgram::initStatusLine, &TProgram::initMenuBar, &TProgram::initDeskTop),
      TGroup(TRect(0, 0, TScreen::screenWidth, TScreen::screenHeight)),
      screenUpdate(std::make_unique<TScreenUpdate>(*this)) {
    application = this;
    state = sfVisible | sfSelected | sfFocused | sfModal | sfExposed;
    options = 0;
    // Desktop first, then status line, then menu bar: each from the whole
    // screen, each trimming its own rectangle.
    if (createDeskTop && (deskTop = createDeskTop(getExtent())) != nullptr)
        insert(deskTop);
    if (createStatusLine && (statusLine = createStatusLine(getExtent())) != nullptr)
        insert(statusLine);
    if (createMenuBar && (menuBar = createMenuBar(getExtent())) != nullptr)
        insert(menuBar);
    screenDirty = true;
}

TProgram::~TProgram() {
    // The views go while the program is still whole: windows may ask it
    // things as they are destroyed.
    destroySubviews();
    statusLine = nullptr;
    menuBar = nullptr;
    deskTop = nullptr;
    if (application == this)
        application = nullptr;
}

void TProgram::shutDown() {
    statusLine = nullptr;
    menuBar = nullptr;
    deskTop = nullptr;
    TGroup::shutDown();
    application = nullptr;
}

TDeskTop* TProgram::initDeskTop(TRect r) {
    r.a.y++;
    r.b.y--;
    return new TDeskTop(r);
}

TStatusLine* TProgram::initStatusLine(TRect r) {
    r.a.y = r.b.y - 1;
    return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) +
                                  *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit));
}

TMenuBar* TProgram::initMenuBar(TRect r) {
    r.b.y = r.a.y + 1;
    return new TMenuBar(r, static_cast<TMenu*>(nullptr));
}

void TProgram::run() {
    execute();
}

void TProgram::getEvent(TEvent& event) {
    if (pending.what != evNothing) {
        event = pending;
        pending.what = evNothing;
    } else {
        TDisplayBackend* backend = TScreen::backend();
        event.what = evNothing;
        if (!backend)
            throw std::logic_error("TProgram::getEvent: no display backend");
        // Block on input; a wake-up without an event (a resize, a signal)
        // repaints and waits again.
        for (;;) {
            flushScreen();
            if (!backend->getEvent(event, False)) {
                idle();
                flushScreen();
                if (!backend->getEvent(event, True))
                    continue;
            }
            break;
        }
    }
    if (statusLine) {
        TView* sl = statusLine;
        bool onStatusLine = (event.what & evMouseDown) && (sl->state & sfVisible) &&
                            sl->mouseInView(event.mouse.where);
        if ((event.what & evKeyDown) || onStatusLine)
            sl->handleEvent(event);
    }
}

void TProgram::putEvent(TEvent& event) {
    pending = event;
}

Boolean TProgram::eventAvail() {
    if (pending.what == evNothing) {
        TDisplayBackend* backend = TScreen::backend();
        TEvent e;
        if (backend && backend->getEvent(e, False))
            pending = e;
    }
    return pending.what != evNothing;
}

void TProgram::handleEvent(TEvent& event) {
    if (event.what == evKeyDown) {
        char c = getAltChar(event.keyDown.keyCode);
        if (c >= '1' && c <= '9' && deskTop) {
            if (message(deskTop, evBroadcast, cmSelectWindowNum,
                        reinterpret_cast<void*>(static_cast<long>(c - '0'))))
                clearEvent(event);
        }
    }
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmQuit) {
        endModal(cmQuit);
        clearEvent(event);
    }
}

void TProgram::idle() {}

void TProgram::outOfMemory() {}

Boolean TProgram::lowMemory() {
    return tvinternal::memoryReserveUsed();
}

TView* TProgram::validView(TView* p) {
    if (!p)
        return nullptr;
    if (lowMemory()) {
        TObject::destroy(p);
        outOfMemory();
        return nullptr;
    }
    if (!p->valid(cmValid)) {
        TObject::destroy(p);
        return nullptr;
    }
    return p;
}

TView* TProgram::insertWindow(TView* window) {
    if (validView(window) && deskTop) {
        deskTop->insert(window);
        return window;
    }
    return nullptr;
}

void TProgram::setScreenSize() {
    TRect r(0, 0, TScreen::screenWidth, TScreen::screenHeight);
    changeBounds(r);
}

void TProgram::flushScreen() {
    if (TScreen::suspended())
        return;
    // The screen's size may also have been taken elsewhere (on the return
    // from a child program, when the terminal was resized meanwhile): the
    // views follow whatever size the screen has now.
    const bool resized = TScreen::updateSize();
    if (resized || size.x != TScreen::screenWidth || size.y != TScreen::screenHeight) {
        setScreenSize();
        screenDirty = true;
    }
    if (!screenDirty)
        return;
    screenDirty = false;
    screenUpdate->run();
    drawCursor();
    TScreen::flush();
}

void TProgram::drawCursor() {
    // The cursor belongs to the focused view at the end of the chain of
    // current views.
    TView* v = this;
    while (auto* g = dynamic_cast<TGroup*>(v)) {
        if (!g->current)
            break;
        v = g->current;
    }
    TScreen::cursorVisible = false;
    if (v == this || !(v->state & sfCursorVis) || !(v->state & sfFocused) || !v->exposed())
        return;
    TRect clip = v->getClipRect();
    if (!clip.contains(v->cursor))
        return;
    TPoint g = v->makeGlobal(v->cursor);
    if (g.x < 0 || g.y < 0 || g.x >= TScreen::screenWidth || g.y >= TScreen::screenHeight)
        return;
    TScreen::cursor = g;
    TScreen::cursorVisible = true;
    TScreen::cursorBlock = (v->state & sfCursorIns) != 0;
}
