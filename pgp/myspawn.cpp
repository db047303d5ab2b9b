#include "pgp/myspawn.h"

#include "app/velum.h"
#include "pgp/spawnmessage.h"
#include "platform/delay.h"
#include "platform/interrupts.h"
#include "platform/spawn.h"

#include <cerrno>
#include <cstdio>

namespace {

const char pressAnyKey[] = "\n\nPress any key to continue.";
const unsigned noticeMilliseconds = 500;

} // namespace

int appendRunOptions(char** args, int count, const ShellData& settings) {
    if (settings.MyBatch)
        args[count++] = const_cast<char*>("+BATCHMODE");
    if (settings.MyForce)
        args[count++] = const_cast<char*>("+FORCE");
    args[count] = nullptr;
    return count;
}

TDialog* makeRunningNotice() {
    TDialog* spd = new TDialog(TRect(20, 6, 60, 15), "PGP Running");
    spd->insert(new TStaticText(TRect(12, 3, 26, 4), "Please Wait..."));
    return spd;
}

void TMyApp::MySpawn(char** Myargs, int count) {
    count = appendRunOptions(Myargs, count, *MyShellData);

    TDialog* spd = makeRunningNotice();
    deskTop->insert(spd);
    flushScreen(); // the notice must be on the terminal during the pause
    delay(noticeMilliseconds);

    TScreen::suspend();
    TScreen::clearScreen();
    int result, error;
    {
        // Also at the prompt: the terminal is in its normal mode there, and
        // a Ctrl-C meant for PGP must not end the shell.
        InterruptsIgnored interruptsGoToPgp;
        errno = 0;
        result = spawnvpe(P_WAIT, MyShellData->pgpPath, Myargs, nullptr);
        error = errno;

        std::fputs(pressAnyKey, stdout);
        std::fflush(stdout);
        // The key is left waiting: it becomes the application's next key.
        TScreen::waitForKey();
    }
    TScreen::resume();

    TObject::destroy(spd);
    drawView();
    flushScreen();

    if (error != 0 || result != 0)
        doEditDialog(erMyError, spawnFailureMessage(error));
}
