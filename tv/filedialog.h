#ifndef TV_FILEDIALOG_H
#define TV_FILEDIALOG_H

#include "tv/dialog.h"
#include "tv/inputline.h"
#include <string>

class TFileList;
class TFileInfoPane;

// Commands of the file dialog's buttons.
const ushort cmFileOpen = 1001, cmFileReplace = 1002, cmFileClear = 1003, cmFileInit = 1004;

// The name line of a file dialog: it shows the entry focused in the list
// while the list has the focus (a directory with the wildcard behind it).
class TFileInputLine : public TInputLine {
public:
    TFileInputLine(const TRect& bounds, int aMaxLen);
    void handleEvent(TEvent& event) override;
    void setText(const std::string& text);

    std::string wildCard = "*.*";
};

// Asks for a file: a name line with its history, the directory's files and
// directories, and the focused entry's details. Enter on a directory (in
// the list or typed) changes into it and keeps the wildcard; a typed
// wildcard filters the list; any other name ends the dialog. The record it
// exchanges is a NUL-terminated name of nameSize bytes at most: what comes
// back is the chosen file's full path, and one that does not fit is refused
// with a message rather than cut.
class TFileDialog : public TDialog {
public:
    TFileDialog(const char* aWildCard, const char* aTitle, const char* inputName, ushort aOptions,
                uchar histId);

    void handleEvent(TEvent& event) override;
    Boolean valid(ushort command) override;
    ushort dataSize() override { return nameSize; }
    void getData(void* rec) override;
    void setData(void* rec) override;
    // The full path of what the name line holds.
    std::string getFileName() const;
    // Lists the directory again; false (after a message) if it cannot be read.
    bool readDirectory();

    TFileInputLine* fileName;
    TFileList* fileList;
    TFileInfoPane* infoPane;
    std::string wildCard;
    std::string directory;
    // The size of the caller's name buffer, the terminating NUL included.
    ushort nameSize = 80;

private:
    std::string chosen;

    bool changeTo(const std::string& dir, const std::string& newWildCard, bool focusList);
    bool acceptName();
};

#endif
