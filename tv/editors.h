#ifndef TV_EDITORS_H
#define TV_EDITORS_H

// The editor and its window in one include.
#include "tv/scrollbar.h"
#include "tv/indicator.h"
#include "tv/editorbuffer.h"
#include "tv/editor.h"
#include "tv/fileeditor.h"
#include "tv/editwindow.h"
#include "tv/editorpaths.h"

#endif
