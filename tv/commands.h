#ifndef TV_COMMANDS_H
#define TV_COMMANDS_H

#include "tv/ttypes.h"

// Standard commands.
const ushort cmValid = 0, cmQuit = 1, cmError = 2, cmMenu = 3, cmClose = 4, cmZoom = 5,
             cmResize = 6, cmNext = 7, cmPrev = 8, cmHelp = 9, cmOK = 10, cmCancel = 11, cmYes = 12,
             cmNo = 13, cmDefault = 14;
const ushort cmCut = 20, cmCopy = 21, cmPaste = 22, cmUndo = 23, cmClear = 24, cmTile = 25,
             cmCascade = 26;
// Broadcasts and internal notifications.
const ushort cmReceivedFocus = 50, cmReleasedFocus = 51, cmCommandSetChanged = 52,
             cmScrollBarChanged = 53, cmScrollBarClicked = 54, cmSelectWindowNum = 55,
             cmListItemSelected = 56, cmRecordHistory = 60, cmGrabDefault = 61,
             cmReleaseDefault = 62;
// Editor commands.
const ushort cmSave = 80, cmSaveAs = 81, cmFind = 82, cmReplace = 83, cmSearchAgain = 84;

// Event kinds.
const ushort evNothing = 0x0000, evMouseDown = 0x0001, evMouseUp = 0x0002, evMouseMove = 0x0004,
             evMouseAuto = 0x0008, evKeyDown = 0x0010, evMouseWheel = 0x0020, evCommand = 0x0100,
             evBroadcast = 0x0200,
             // Text the terminal pasted (bracketed paste), as one event.
    evPaste = 0x0040;
const ushort evMouse = evMouseDown | evMouseUp | evMouseMove | evMouseAuto | evMouseWheel,
             evKeyboard = evKeyDown, evMessage = 0xFF00;
const ushort positionalEvents = evMouse, focusedEvents = evKeyboard | evCommand | evPaste;

// Mouse buttons, event flags and wheel directions.
const uchar mbLeftButton = 0x01, mbRightButton = 0x02, mbMiddleButton = 0x04;
const ushort meMouseMoved = 0x01, meDoubleClick = 0x02;
const ushort mwUp = 0x01, mwDown = 0x02;

// View state flags.
const ushort sfVisible = 0x001, sfCursorVis = 0x002, sfCursorIns = 0x004, sfShadow = 0x008,
             sfActive = 0x010, sfSelected = 0x020, sfFocused = 0x040, sfDragging = 0x080,
             sfDisabled = 0x100, sfModal = 0x200, sfDefault = 0x400, sfExposed = 0x800;

// View option flags.
const ushort ofSelectable = 0x001, ofTopSelect = 0x002, ofFirstClick = 0x004, ofFramed = 0x008,
             ofPreProcess = 0x010, ofPostProcess = 0x020, ofBuffered = 0x040, ofTileable = 0x080,
             ofCenterX = 0x100, ofCenterY = 0x200, ofCentered = 0x300, ofValidate = 0x400;

// Grow modes.
const uchar gfGrowLoX = 0x01, gfGrowLoY = 0x02, gfGrowHiX = 0x04, gfGrowHiY = 0x08,
            gfGrowAll = 0x0f, gfGrowRel = 0x10;

// Drag modes.
const uchar dmDragMove = 0x01, dmDragGrow = 0x02, dmLimitLoX = 0x10, dmLimitLoY = 0x20,
            dmLimitHiX = 0x40, dmLimitHiY = 0x80, dmLimitAll = 0xF0;

// Help contexts.
const ushort hcNoContext = 0, hcDragging = 1;

// Window flags, numbers and palettes.
const uchar wfMove = 0x01, wfGrow = 0x02, wfClose = 0x04, wfZoom = 0x08;
const short wnNoNumber = 0;
const short wpBlueWindow = 0, wpCyanWindow = 1, wpGrayWindow = 2;

// Button flags.
const uchar bfNormal = 0x00, bfDefault = 0x01, bfLeftJust = 0x02, bfBroadcast = 0x04,
            bfGrabFocus = 0x08;

// Message box kinds and buttons.
const ushort mfWarning = 0x0000, mfError = 0x0001, mfInformation = 0x0002, mfConfirmation = 0x0003;
const ushort mfYesButton = 0x0100, mfNoButton = 0x0200, mfOKButton = 0x0400,
             mfCancelButton = 0x0800;
const ushort mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
             mfOKCancel = mfOKButton | mfCancelButton;

// File dialog options.
const ushort fdOKButton = 0x0001, fdOpenButton = 0x0002, fdReplaceButton = 0x0004,
             fdClearButton = 0x0008, fdHelpButton = 0x0010, fdNoLoadDir = 0x0100;

// Editor dialog codes (TEditor::editorDialog).
const int edOutOfMemory = 0, edReadError = 1, edWriteError = 2, edCreateError = 3, edSaveModify = 4,
          edSaveUntitled = 5, edSaveAs = 6, edFind = 7, edSearchFailed = 8, edReplace = 9,
          edReplacePrompt = 10;
// The file being opened has a newer copy left by an interrupted save (the
// argument: the file's name): cmYes opens the copy, cmNo the file; either
// answer removes the copy, cmCancel keeps it for the next time.
const int edInterruptedSave = 11;

#endif
