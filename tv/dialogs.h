#ifndef TV_DIALOGS_H
#define TV_DIALOGS_H

// The dialog and its controls in one include.
#include "tv/dialog.h"
#include "tv/button.h"
#include "tv/statictext.h"
#include "tv/label.h"
#include "tv/inputline.h"
#include "tv/maskedinputline.h"
#include "tv/sitem.h"
#include "tv/cluster.h"
#include "tv/checkboxes.h"
#include "tv/radiobuttons.h"

#endif
