#ifndef TV_MENUS_H
#define TV_MENUS_H

// Menus: the items and their + builders, the menu bar and the boxes.
#include "tv/menuitem.h"
#include "tv/menuview.h"
#include "tv/menubar.h"
#include "tv/menubox.h"

#endif
