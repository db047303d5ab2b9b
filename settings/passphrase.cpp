#include "settings/passphrase.h"

#include "app/velum.h"
#include "platform/lockedbuffer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// The string the environment holds as PGPPASS, when the shell has set it.
char* pass_word = nullptr;

namespace {

const char passVariable[] = "PGPPASS=";

// The locked memory pass_word points into: the environment holds the
// string itself, so it lives as long as it is PGPPASS.
std::unique_ptr<LockedBuffer>& sessionEntry() {
    static std::unique_ptr<LockedBuffer> entry;
    return entry;
}

// Said once a session where the pass phrase could not be locked in memory.
void reportUnlockedMemory() {
    if (LockedBuffer::refusedOnce())
        doEditDialog(erMyError, "The pass phrase could not be locked in memory (the "
                                "locked memory limit is too low): it may be written to swap.");
}

} // namespace

TDialog* makePassPhraseDialog() {
    TDialog* pd2 = new TDialog(TRect(20, 3, 60, 11), "Change Password");
    TInputLine* input = new TMaskedInputLine(TRect(2, 3, 38, 4), 128);
    pd2->insert(input);
    pd2->insert(new TLabel(TRect(1, 2, 29, 3), "~P~lease enter Password", input));
    pd2->insert(new TButton(TRect(29, 5, 38, 7), "~C~ancel", cmCancel, bfNormal));
    pd2->insert(new TButton(TRect(18, 5, 26, 7), "~O~K", cmOK, bfDefault));
    return pd2;
}

bool setPassPhrase(const char* phrase) {
    std::size_t length = std::strlen(passVariable) + std::strlen(phrase) + 1;
    auto entry = std::make_unique<LockedBuffer>(length);
    std::strcpy(entry->data(), passVariable);
    std::strcat(entry->data(), phrase);
    if (putenv(entry->data()) != 0)
        return false; // the entry wipes itself
    // The environment now holds the new string; the one it held before is
    // referred to by nobody, and is wiped as it goes.
    pass_word = entry->data();
    sessionEntry() = std::move(entry);
    return true;
}

// Options, Change Current Password (F8): the pass phrase for every later PGP
// run and DOS shell. The dialog always opens empty; the dialog's record, like
// the line typed into, lives in locked memory.
void TMyApp::ChangePass() {
    LockedBuffer record(sizeof(MyDat));
    MyDat* temp2 = new (record.data()) MyDat{};
    TDialog* pd2 = makePassPhraseDialog();
    ushort result = execDialog(pd2, temp2);
    if (result == cmCancel)
        return;
    if (!setPassPhrase(temp2->password)) {
        doEditDialog(erMyError, "Environment Var Error.");
        return;
    }
    reportUnlockedMemory();
}
