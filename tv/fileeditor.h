#ifndef TV_FILEEDITOR_H
#define TV_FILEEDITOR_H

#include "tv/editor.h"
#include <climits>
#include <string>

// Editor options: keep the old version of a file when saving over it.
const ushort efBackupFiles = 0x0001;

// An editor bound to a file: it loads the file when it is made, saves it
// on cmSave and cmSaveAs, and asks before modified text is closed. Errors
// and questions go through TEditor::editorDialog (edReadError, ...). A save
// writes a temporary file first (platform/savetemporary.h); when a killed
// save left one, opening the file offers it (edInterruptedSave).
class TFileEditor : public TEditor {
public:
    // aFileName null or empty: an untitled text. A name is kept as a full
    // path; a file that does not exist gives an empty text by that name.
    TFileEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                TIndicator* aIndicator, const char* aFileName);

    void handleEvent(TEvent& event) override;
    Boolean valid(ushort command) override;

    Boolean loadFile();
    Boolean save();
    Boolean saveAs();
    Boolean saveFile();
    // Writes the text to a new file at path (never over an existing one).
    bool writeCopy(const std::string& path) const;

    char fileName[PATH_MAX];
    static ushort editorFlags;

private:
    // Loads the text of path: the file itself (a missing one gives an empty
    // text), or a copy an interrupted save left.
    Boolean loadFrom(const char* path, bool copy);
    void offerInterruptedSave();
    bool writeText(int fd) const;
    // Writes over a file that cannot be replaced (a device, a FIFO, a file
    // in a directory that takes no new file).
    Boolean writeInPlace(const std::string& path);
    void setFileName(const std::string& name);
};

#endif
