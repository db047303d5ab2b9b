#ifndef TV_MENUITEM_H
#define TV_MENUITEM_H

#include "tv/commands.h"
#include "tv/ttypes.h"
#include <string>

class TMenu;

// One entry of a menu: a command item (with its hot key and the hint shown
// at its right), a submenu (command 0, with subMenu), or a separator (no
// name). Items of one menu form a singly linked list through next; the
// TMenu that holds the list deletes it.
class TMenuItem {
public:
    TMenuItem(const char* aName, ushort aCommand, ushort aKeyCode, ushort aHelpCtx = hcNoContext,
              const char* p = nullptr, TMenuItem* aNext = nullptr);
    TMenuItem(const char* aName, ushort aKeyCode, TMenu* aSubMenu, ushort aHelpCtx = hcNoContext,
              TMenuItem* aNext = nullptr);
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;
    virtual ~TMenuItem();

    // Appends a list of items at the end of this item's list.
    void append(TMenuItem* aNext);

    bool isSeparator() const { return name == nullptr; }
    bool isSubMenu() const { return name != nullptr && subMenu != nullptr; }
    // Whether the item can be highlighted and chosen.
    bool isSelectable() const { return name != nullptr; }

    TMenuItem* next;
    const char* name; // "~"-marked; null for a separator
    ushort command;
    Boolean disabled = False;
    ushort keyCode;
    ushort helpCtx;
    const char* param = nullptr; // the hint; null when there is none
    TMenu* subMenu = nullptr;

private:
    std::string nameText, paramText;
};

// The title of a submenu on the menu bar. Its items are added with +.
class TSubMenu : public TMenuItem {
public:
    TSubMenu(const char* nm, ushort key, ushort helpCtx = hcNoContext);
};

// A list of items and the one highlighted when the menu opens.
class TMenu {
public:
    TMenu() = default;
    explicit TMenu(TMenuItem& itemList) : items(&itemList), deflt(&itemList) {}
    TMenu(TMenuItem& itemList, TMenuItem& theDefault) : items(&itemList), deflt(&theDefault) {}
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;
    ~TMenu();

    TMenuItem* items = nullptr;
    TMenuItem* deflt = nullptr;
};

// A separator line between the items of a submenu.
TMenuItem& newLine();

// Building menus: "submenu + item" appends the item to the last submenu of
// the chain, "submenu + submenu" appends a submenu to the chain, and
// "item + item" appends to a plain list of items.
TSubMenu& operator+(TSubMenu& s, TMenuItem& i);
TSubMenu& operator+(TSubMenu& s1, TSubMenu& s2);
TMenuItem& operator+(TMenuItem& i1, TMenuItem& i2);

#endif
