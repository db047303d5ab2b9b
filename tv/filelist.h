#ifndef TV_FILELIST_H
#define TV_FILELIST_H

#include "tv/listviewer.h"
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// Broadcasts of the file dialog: the focused entry changed (infoPtr: the
// TSearchRec), an entry was double-clicked.
const ushort cmFileFocused = 102, cmFileDoubleClicked = 103;

// One entry of a directory listing. Size and time are read when first
// asked for, so that a large directory lists quickly.
struct TSearchRec {
    std::string name; // ".." for the parent
    bool isDir = false;
    bool statDone = false;
    off_t size = 0;
    time_t time = 0;
};

// The entries of dir shown by a file dialog: the files that match the
// wildcard, sorted, then every directory, sorted, then ".." (not at the
// root). Names starting with a dot are left out. ok is false when the
// directory cannot be read.
std::vector<TSearchRec> listDirectory(const std::string& dir, const std::string& wildCard,
                                      bool& ok);
// Fills in size and time of an entry of dir.
void statEntry(const std::string& dir, TSearchRec& rec);

// The list of a file dialog, in two columns; directories end in "/".
class TFileList : public TListViewer {
public:
    TFileList(const TRect& bounds, TScrollBar* aScrollBar);

    std::string getText(int item) override;
    void focusItem(int item) override;
    void selectItem(int item) override;
    void setState(ushort aState, Boolean enable) override;
    // Lists dir; false (and the list unchanged) when it cannot be read.
    bool readDirectory(const std::string& dir, const std::string& wildCard);

    std::string directory;
    std::vector<TSearchRec> entries;
};

#endif
