#ifndef APP_VELUM_H
#define APP_VELUM_H

#include "tv/tv.h"
#include "settings/shelldata.h"

// The program's own commands.
const ushort cmNewWin = 100, cmPrint = 101, cmConvert = 104, cmWipe = 105, cmPConfig = 106,
             cmSConfig = 107, cmPass = 108, cmGenerate = 109, cmAddKey = 110, cmExKey = 111,
             cmViewKey = 112, cmEditKey = 113, cmMiscKey = 114, cmSign = 115, cmSigCheck = 116,
             cmSigDetach = 117, cmDosShell = 118, cmDecrypt = 119, cmEncrypt = 120, cmMyOpen = 122,
             cmShowClip = 123, cmAbout = 124, cmMyHelp = 125;

// Message codes for doEditDialog, beside the editor's codes 0 to 6.
const int erMyError = 200, erMyDialogError = 201, erMyError2 = 202, erMyError3 = 203,
          erMyError4 = 204;

class TEditWindow;
class TDialog;

class TMyApp : public TApplication {
public:
    TMyApp();
    ~TMyApp() override;

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);

    void handleEvent(TEvent& event) override;
    void outOfMemory() override;

    // Editor and files.
    TEditWindow* openEditor(const char* fileName, Boolean visable);
    void ShowClip();
    void MyOpen();
    void NewFile();
    void ConvertFile();
    void WipeFile();
    void PGPConfig();
    void Print();
    void Help();

    // Settings and pass phrase.
    void ShellConfig();
    void ChangePass();
    void GetSetUp();
    void ChangeSetUp();

    // PGP operations.
    void GenKey();
    void AddKey();
    void ExtractKey();
    void ViewKey();
    void EditKey();
    void MiscKeyFunc();
    void SignFile();
    void CheckSig();
    void DetachSig();
    void Shell_to_Dos();
    void Decrypt();
    void Encrypt();
    void MySpawn(char** Myargs, int count);

    void HelloScr();
};

// Runs a dialog modally on the desktop, exchanging the record `data` with it
// (null for none), and destroys it. Returns the command that ended it.
ushort execDialog(TDialog* d, void* data);

// The program's one message function, also the editor's dialog callback.
ushort doEditDialog(int dialog, ...);

extern TEditWindow* clipWindow;
extern char* pass_word;

#endif
