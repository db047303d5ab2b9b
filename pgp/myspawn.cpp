#include "pgp/myspawn.h"

#include "app/velum.h"
#include "pgp/spawnmessage.h"
#include "platform/delay.h"
#include "platform/interrupts.h"
#include "platform/programtrust.h"
#include "platform/spawn.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const char pressAnyKey[] = "\n\nPress any key to continue.";
unsigned noticeMilliseconds = 500;

// Takes the next input event (waiting for it) and drops it.
void dropNextEvent() {
    TDisplayBackend* backend = TScreen::backend();
    TEvent dropped;
    // A wake-up without an event (a resize) is no key.
    while (backend && !backend->getEvent(dropped, true)) {
    }
}

// Finds the file to start for pgpPath and judges it. Returns false, after
// saying why, when another user could have chosen it: nothing runs then. A
// name that finds nothing leaves `program` empty, so the start fails as a
// missing program's does without a second search, which could find a
// program that turned up meanwhile and run it unjudged.
bool findTrustedProgram(const char* pgpPath, std::string& program) {
    if (findProgram(pgpPath, program) != 0) {
        program.clear();
        return true;
    }
    ProgramTrust trust = checkProgramTrust(program, geteuid());
    if (trust.verdict != ProgramTrust::Controlled)
        return true; // a path that cannot be followed fails at the start
    doEditDialog(erMyError, untrustedProgramMessage(trust).c_str());
    return false;
}

} // namespace

int appendRunOptions(char** args, int count, const ShellData& settings) {
    if (settings.MyBatch)
        args[count++] = const_cast<char*>("+BATCHMODE");
    if (settings.MyForce)
        args[count++] = const_cast<char*>("+FORCE");
    args[count] = nullptr;
    return count;
}

void setRunningNoticeMilliseconds(unsigned milliseconds) {
    noticeMilliseconds = milliseconds;
}

TDialog* makeRunningNotice() {
    TDialog* spd = new TDialog(TRect(20, 6, 60, 15), "PGP Running");
    spd->insert(new TStaticText(TRect(12, 3, 26, 4), "Please Wait..."));
    return spd;
}

void TMyApp::MySpawn(char** Myargs, int count) {
    count = appendRunOptions(Myargs, count, *MyShellData);
    // The pass phrase in the environment goes to whatever runs: a program
    // someone else could have put there gets nothing, and no run.
    std::string program;
    if (!findTrustedProgram(MyShellData->pgpPath, program))
        return;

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
        // Keys pressed while the notice showed must not answer PGP's first
        // question unseen.
        TScreen::discardInput();
        errno = 0;
        result = spawnvpe(P_WAIT, program.c_str(), Myargs, nullptr);
        error = errno;

        std::fputs(pressAnyKey, stdout);
        std::fflush(stdout);
        TScreen::waitForKey();
        // The prompt stays on the normal screen; whatever is written there
        // once Velum has ended starts on a line of its own.
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    // The terminal may have been resized meanwhile: the screen takes its
    // size afresh, and the next paint lays the desktop out for it.
    TScreen::resume();

    TObject::destroy(spd);
    drawView();
    flushScreen();

    if (error == 0 && result == 0)
        return; // the key is left waiting: it becomes the application's next key
    // The key that ended the prompt (Enter, Space, Esc: the keys people press
    // there) would close the message before it is seen; it is taken here, so
    // the user has to see and close the message.
    dropNextEvent();
    doEditDialog(erMyError, spawnFailureMessage(error));
}
