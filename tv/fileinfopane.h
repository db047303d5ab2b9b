#ifndef TV_FILEINFOPANE_H
#define TV_FILEINFOPANE_H

#include "tv/filelist.h"
#include "tv/view.h"

// The two rows at the bottom of a file dialog: the directory with the
// wildcard, and the focused entry's name, size and date.
class TFileInfoPane : public TView {
public:
    explicit TFileInfoPane(const TRect& bounds);

    void draw() override;
    void handleEvent(TEvent& event) override;

    std::string path; // directory and wildcard, as shown
    TSearchRec entry; // the focused entry; empty name for none
};

// "Dec 20,2026  05:13a": the date as the file dialog shows it.
std::string fileDateText(time_t t);

#endif
