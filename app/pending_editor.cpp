// TEMPORARY, until the editor commands land in editor/: these keep the
// program linkable meanwhile and do nothing. Whoever adds the real
// definitions in editor/ deletes this file in the same commit.
#include "app/velum.h"

void TMyApp::NewFile() {}
void TMyApp::Print() {}
void TMyApp::ConvertFile() {}
void TMyApp::WipeFile() {}
void TMyApp::PGPConfig() {}
void TMyApp::MyOpen() {}
void TMyApp::ShowClip() {}
void TMyApp::Help() {}
