#include "app/velum.h"

TMenuBar* TMyApp::initMenuBar(TRect r) {
    r.b.y = r.a.y + 1;
    return new TMenuBar(
        r, *new TSubMenu("~F~ile", kbAltF) +
               *new TMenuItem("~O~pen", cmMyOpen, kbF3, hcNoContext, "F3") +
               *new TMenuItem("~N~ew", cmNewWin, kbF4, hcNoContext, "F4") +
               *new TMenuItem("~C~lose", cmClose, kbAltF3, hcNoContext, "Alt-F3") +
               *new TMenuItem("~S~ave", cmSave, kbF2, hcNoContext, "F2") +
               *new TMenuItem("S~a~ve as", cmSaveAs, kbAltF2, hcNoContext, "Alt-F2") +
               *new TMenuItem("~P~rint", cmPrint, kbF5, hcNoContext, "F5") + newLine() +
               *new TMenuItem("Con~v~ert", cmConvert, kbNoKey, hcNoContext) +
               *new TMenuItem("~W~ipe File", cmWipe, kbNoKey, hcNoContext) + newLine() +
               *new TMenuItem("~D~os Shell", cmDosShell, kbAltD, hcNoContext, "Alt-D") +
               *new TMenuItem("E~x~it", cmQuit, kbAltX, hcNoContext, "Alt-X") +
               *new TSubMenu("~E~dit", kbAltE) +
               *new TMenuItem("~U~ndo", cmUndo, kbNoKey, hcNoContext) +
               *new TMenuItem("Cu~t~", cmCut, kbShiftDel, hcNoContext, "Shift-Del") +
               *new TMenuItem("~C~opy", cmCopy, kbCtrlIns, hcNoContext, "Ctrl-Ins") +
               *new TMenuItem("~P~aste", cmPaste, kbShiftIns, hcNoContext, "Shift-Ins") +
               *new TMenuItem("~S~how clipboard", cmShowClip, kbNoKey, hcNoContext) + newLine() +
               *new TMenuItem("~C~lear", cmClear, kbCtrlDel, hcNoContext, "Ctrl-Del") +
               *new TSubMenu("~O~ptions", kbAltO) +
               *new TMenuItem("~P~GP Configuration", cmPConfig, kbNoKey, hcNoContext) +
               *new TMenuItem("~S~hell Parameters", cmSConfig, kbNoKey, hcNoContext) +
               *new TMenuItem("~C~hange Current Password", cmPass, kbF8, hcNoContext, "F8") +
               *new TSubMenu("~K~eys", kbAltK) +
               *new TMenuItem("~G~enerate Key Pair", cmGenerate, kbAltG, hcNoContext, "Alt-G") +
               *new TMenuItem("~A~dd Key To Key Ring", cmAddKey, kbAltA, hcNoContext, "Alt-A") +
               *new TMenuItem("~E~xtract A Key", cmExKey, kbAltT, hcNoContext, "Alt-T") +
               *new TMenuItem("~V~iew Keys", cmViewKey, kbAltV, hcNoContext, "Alt-V") +
               *new TMenuItem("E~d~it Key Ring", cmEditKey, kbAltR, hcNoContext, "Alt-R") +
               *new TMenuItem("~D~isable/Revoke Keys", cmMiscKey, kbAltM, hcNoContext, "Alt-M") +
               *new TSubMenu("~S~ignatures", kbAltS) +
               *new TMenuItem("~S~ign A File", cmSign, kbF9, hcNoContext, "F9") +
               *new TMenuItem("~C~heck Signature", cmSigCheck, kbF10, hcNoContext, "F10") +
               *new TMenuItem("~D~etach A Signature", cmSigDetach, kbAltU, hcNoContext, "Alt-U") +
               *new TSubMenu("~H~elp", kbAltH) +
               *new TMenuItem("~H~elp", cmMyHelp, kbF1, hcNoContext, "F1") +
               *new TMenuItem("~A~bout", cmAbout, kbNoKey, hcNoContext));
}

TStatusLine* TMyApp::initStatusLine(TRect r) {
    r.a.y = r.b.y - 1;
    return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) +
                                  *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit) +
                                  *new TStatusItem("~F6~ Decrypt", kbF6, cmDecrypt) +
                                  *new TStatusItem("~F7~ Encrypt", kbF7, cmEncrypt) +
                                  *new TStatusItem("~Alt-Z~ Zoom", kbAltZ, cmZoom) +
                                  *new TStatusItem("~F3~ Open", kbF3, cmMyOpen) +
                                  *new TStatusItem("~Alt-F3~ Close", kbAltF3, cmClose));
}
