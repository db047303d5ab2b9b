#ifndef SETTINGS_PASSPHRASE_H
#define SETTINGS_PASSPHRASE_H

class TDialog;

// The "Change Password" dialog's record.
struct MyDat {
    char password[128];
};

TDialog* makePassPhraseDialog();

// Puts "PGPPASS=" + phrase into the environment, where every program the
// shell starts finds it. Returns false when the environment cannot take it;
// PGPPASS then keeps its previous state.
bool setPassPhrase(const char* phrase);

#endif
