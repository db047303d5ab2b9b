#ifndef TV_MENUBAR_H
#define TV_MENUBAR_H

#include "tv/menuview.h"

// The row of submenu titles at the top of the screen. It sees every key
// before the focused view (ofPreProcess): Alt and a title's letter opens
// that submenu, and the hot key of any item issues the item's command.
// It owns its menu tree.
class TMenuBar : public TMenuView {
public:
    TMenuBar(const TRect& bounds, TSubMenu& aMenu);
    TMenuBar(const TRect& bounds, TMenu* aMenu);
    ~TMenuBar() override;

    void draw() override;
    TRect getItemRect(TMenuItem* item) override;

private:
    void init();
};

#endif
