#ifndef TV_STDDLG_H
#define TV_STDDLG_H

// The file dialog and its parts in one include.
#include "tv/listviewer.h"
#include "tv/filelist.h"
#include "tv/fileinfopane.h"
#include "tv/historylist.h"
#include "tv/history.h"
#include "tv/filedialog.h"

#endif
