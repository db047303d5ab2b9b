/*
 * Sets the locale, installs a terminal backend if none is present, then reads the screen size;
 * destruction releases the backend only if it was installed here.
 */
#include "tv/application.h"
#include "tv/screen.h"
#include <clocale>
#include <cstdlib>
#include "tv/terminal.h"

namespace {
// Stays false for a backend set beforehand, which the destructor then leaves in place.
bool ownsBackend = false;
}

TSubsystemsInit::TSubsystemsInit() {
    // Must come first, since MB_CUR_MAX depends on the current locale.
    std::setlocale(LC_ALL, "");
    // Text is UTF-8 whatever the environment's locale says.
    if (MB_CUR_MAX == 1)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!TScreen::backend()) {
        TScreen::setBackend(makeTerminalBackend());
        ownsBackend = true;
    }
    TScreen::updateSize();
}

TSubsystemsInit::~TSubsystemsInit() {
    if (ownsBackend) {
        TScreen::releaseBackend();
        ownsBackend = false;
    }
}

TApplication::TApplication()
    : TProgInit(&TApplication::initStatusLine, &TApplication::initMenuBar,
                &TApplication::initDeskTop) {}

TApplication::~TApplication() = default;

void TApplication::suspend() {
    TScreen::suspend();
}

void TApplication::resume() {
    TScreen::resume();
    // A child program may have overwritten the screen.
    redraw();
}

void TApplication::handleEvent(TEvent& event) {
    TProgram::handleEvent(event);
}
