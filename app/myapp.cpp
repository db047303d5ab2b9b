#include "app/velum.h"
#include "editor/emergencysave.h"

namespace {
struct CommandEntry {
    ushort command;
    void (TMyApp::*method)();
};

// Every command of the program and the method that carries it out.
const CommandEntry commandTable[] = {
    {cmNewWin, &TMyApp::NewFile},        {cmPrint, &TMyApp::Print},
    {cmConvert, &TMyApp::ConvertFile},   {cmWipe, &TMyApp::WipeFile},
    {cmPConfig, &TMyApp::PGPConfig},     {cmSConfig, &TMyApp::ShellConfig},
    {cmPass, &TMyApp::ChangePass},       {cmGenerate, &TMyApp::GenKey},
    {cmAddKey, &TMyApp::AddKey},         {cmExKey, &TMyApp::ExtractKey},
    {cmViewKey, &TMyApp::ViewKey},       {cmEditKey, &TMyApp::EditKey},
    {cmMiscKey, &TMyApp::MiscKeyFunc},   {cmSign, &TMyApp::SignFile},
    {cmSigCheck, &TMyApp::CheckSig},     {cmSigDetach, &TMyApp::DetachSig},
    {cmDosShell, &TMyApp::Shell_to_Dos}, {cmDecrypt, &TMyApp::Decrypt},
    {cmEncrypt, &TMyApp::Encrypt},       {cmMyOpen, &TMyApp::MyOpen},
    {cmShowClip, &TMyApp::ShowClip},     {cmAbout, &TMyApp::HelloScr},
    {cmMyHelp, &TMyApp::Help},
};
} // namespace

TMyApp::TMyApp()
    : TProgInit(&TMyApp::initStatusLine, &TMyApp::initMenuBar, &TProgram::initDeskTop) {
    TEditor::editorDialog = doEditDialog;
    clipWindow = openEditor(nullptr, False);
    if (clipWindow) {
        TEditor::clipboard = clipWindow->editor;
        clipWindow->editor->canUndo = False;
    }
    installEmergencySave();
    HelloScr();
    GetSetUp();
}

TMyApp::~TMyApp() = default;

void TMyApp::handleEvent(TEvent& event) {
    TApplication::handleEvent(event);
    if (event.what != evCommand)
        return;
    for (const CommandEntry& entry : commandTable) {
        if (entry.command == event.message.command) {
            (this->*entry.method)();
            clearEvent(event);
            return;
        }
    }
}

void TMyApp::outOfMemory() {
    messageBox("Not enough memory for this operation.", mfError | mfOKButton);
}
