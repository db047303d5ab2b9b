#include "settings/passphrase.h"

#include "app/velum.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string.h>

// The string the environment holds as PGPPASS, when the shell has set it.
char* pass_word = nullptr;

namespace {

// Overwrites memory that held a secret in a way the compiler cannot drop.
void wipeSecret(void* p, std::size_t size) {
    explicit_bzero(p, size);
}

const char passVariable[] = "PGPPASS=";

struct WipingDelete {
    void operator()(MyDat* d) const {
        wipeSecret(d, sizeof *d);
        delete d;
    }
};

void releaseEntry(char* entry) {
    wipeSecret(entry, std::strlen(entry));
    delete[] entry;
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
    char* entry = new char[length];
    std::strcpy(entry, passVariable);
    std::strcat(entry, phrase);
    if (putenv(entry) != 0) {
        releaseEntry(entry);
        return false;
    }
    // The environment now holds the new string; the one it held before is
    // referred to by nobody, so the old pass phrase need not linger.
    char* previous = pass_word;
    pass_word = entry;
    if (previous != nullptr)
        releaseEntry(previous);
    return true;
}

// Options, Change Current Password (F8): the pass phrase for every later PGP
// run and DOS shell. The dialog always opens empty.
void TMyApp::ChangePass() {
    std::unique_ptr<MyDat, WipingDelete> temp2(new MyDat{});
    TDialog* pd2 = makePassPhraseDialog();
    ushort result = execDialog(pd2, temp2.get());
    if (result == cmCancel)
        return;
    if (!setPassPhrase(temp2->password))
        doEditDialog(erMyError, "Environment Var Error.");
}
