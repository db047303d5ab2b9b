#ifndef TV_TV_H
#define TV_TV_H

// The framework in one include.
#include "tv/ttypes.h"
#include "tv/objects.h"
#include "tv/keys.h"
#include "tv/commands.h"
#include "tv/event.h"
#include "tv/screen.h"
#include "tv/drawbuf.h"
#include "tv/view.h"
#include "tv/group.h"
#include "tv/frame.h"
#include "tv/window.h"
#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/application.h"
#include "tv/menus.h"
#include "tv/statusline.h"
#include "tv/dialogs.h"
#include "tv/msgbox.h"
#if __has_include("tv/editors.h")
#include "tv/editors.h"
#endif
#if __has_include("tv/stddlg.h")
#include "tv/stddlg.h"
#endif

#endif
