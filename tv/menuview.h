#ifndef TV_MENUVIEW_H
#define TV_MENUVIEW_H

#include "tv/menuitem.h"
#include "tv/view.h"

// Colours of menus: low byte normal text, high byte the hot-key letter.
const ushort cmenuNormal = 0x7470, cmenuSelected = 0x2420, cmenuDisabled = 0x7878,
             cmenuSelectedDisabled = 0x2828;

// What the menu bar and the menu boxes share: the menu they show, the
// highlighted item, and the modal loop that tracks keys and mouse while a
// menu is open. A box opened from another menu view has it as parentMenu;
// the top of that chain is usually the menu bar.
class TMenuView : public TView {
public:
    TMenuView(const TRect& bounds, TMenu* aMenu, TMenuView* aParent = nullptr);
    explicit TMenuView(const TRect& bounds);

    // Runs the menu until an item is chosen (its command is returned) or
    // the menu is left (0).
    ushort execute() override;
    // The selectable item of this menu whose "~" letter is ch, or null.
    TMenuItem* findItem(char ch);
    // The submenu title this key opens: Alt and its letter, or the key the
    // submenu was given. Null if none.
    TMenuItem* findAltItem(ushort keyCode);
    // The item's cells, in this view's coordinates.
    virtual TRect getItemRect(TMenuItem* item);
    ushort getHelpCtx() override;
    void handleEvent(TEvent& event) override;
    // The enabled command item with this hot key anywhere in the tree
    // below this menu, or null.
    TMenuItem* hotKey(ushort keyCode);
    virtual TMenuView* newSubView(const TRect& bounds, TMenu* aMenu, TMenuView* aParentMenu);

    TMenuView* parentMenu = nullptr;
    TMenu* menu = nullptr;
    TMenuItem* current = nullptr;

protected:
    // The colour pair for an item in its state.
    static ushort itemColor(const TMenuItem* item, bool selected);
    bool isBar() const { return size.y == 1; }

private:
    enum class Step { stay, choose, leave };
    struct Tracking {
        bool dropDown = false; // a bar opens the highlighted submenu at once
        bool passBack = false; // the last event belongs to the parent menu
        ushort result = 0;
    };

    Step trackKey(TEvent& event, Tracking& t);
    Step trackBarKey(TEvent& event, Tracking& t);
    Step trackBoxKey(TEvent& event, Tracking& t);
    Step trackLetter(TEvent& event, Tracking& t);
    Step trackMouse(TEvent& event, Tracking& t);
    Step trackBarMouse(TEvent& event, Tracking& t);
    Step trackBoxMouse(TEvent& event, Tracking& t);
    Step trackCommand(TEvent& event, Tracking& t);
    void openSubMenu(Tracking& t);

    TMenuItem* itemAt(TPoint mouse);
    TMenuView* topMenu();
    bool mouseInOwner(TPoint mouse);
    bool mouseInMenus(TPoint mouse);
    TMenuItem* firstItem();
    TMenuItem* lastItem();
    TMenuItem* nextItem(TMenuItem* from);
    TMenuItem* prevItem(TMenuItem* from);
    static char plainLetter(const TEvent& event);
    static TMenuItem* findHotKey(TMenuItem* items, ushort keyCode);
    void runModal(TEvent& event);

    // Set when this view's execute() ended by handing its last event to
    // the parent menu (which then keeps its submenu dropped down).
    bool endedByPassBack = false;
};

#endif
