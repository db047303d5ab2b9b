#ifndef TV_MENUBOX_H
#define TV_MENUBOX_H

#include "tv/menuview.h"

// A dropped-down submenu: a framed box of items with their hints at the
// right, and separator lines. It shows a menu it does not own.
class TMenuBox : public TMenuView {
public:
    TMenuBox(const TRect& bounds, TMenu* aMenu, TMenuView* aParentMenu);

    void draw() override;
    TRect getItemRect(TMenuItem* item) override;

    // The box for aMenu with its top left corner at bounds.a, moved left
    // and up as needed to stay inside bounds.
    static TRect boxRect(const TRect& bounds, const TMenu* aMenu);

private:
    void frameLine(TDrawBuffer& b, char32_t left, char32_t fill, char32_t right);
    void itemLine(TDrawBuffer& b, const TMenuItem* item);
};

#endif
