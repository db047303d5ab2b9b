/*
 * Builds and frees the menu tree. The + operators link at the tail of a list, so a chained
 * expression grows in reading order and yields its first operand. A TMenu deletes its list and
 * each item its submenu, so deleting the top TMenu frees the whole tree, and the items in it must
 * come from new.
 */
#include "tv/menuitem.h"
#include "tv/keys.h"

namespace {
// Copies a caller's text into owned storage; null stays null.
const char* keep(std::string& storage, const char* text) {
    if (!text)
        return nullptr;
    storage = text;
    // Points into storage, so it holds only while that string lives unchanged.
    return storage.c_str();
}

TMenuItem* lastOf(TMenuItem* item) {
    while (item->next)
        item = item->next;
    return item;
}
} // namespace

TMenuItem::TMenuItem(const char* aName, ushort aCommand, ushort aKeyCode, ushort aHelpCtx,
                     const char* p, TMenuItem* aNext)
    : next(aNext), command(aCommand), keyCode(aKeyCode), helpCtx(aHelpCtx) {
    name = keep(nameText, aName);
    param = keep(paramText, p);
}

TMenuItem::TMenuItem(const char* aName, ushort aKeyCode, TMenu* aSubMenu, ushort aHelpCtx,
                     TMenuItem* aNext)
    : next(aNext), command(0), keyCode(aKeyCode), helpCtx(aHelpCtx), subMenu(aSubMenu) {
    name = keep(nameText, aName);
}

TMenuItem::~TMenuItem() {
    delete subMenu;
}

void TMenuItem::append(TMenuItem* aNext) {
    lastOf(this)->next = aNext;
}

TSubMenu::TSubMenu(const char* nm, ushort key, ushort helpCtx)
    : TMenuItem(nm, key, new TMenu, helpCtx) {}

TMenu::~TMenu() {
    // Iterative, so that a long list cannot exhaust the stack.
    while (items) {
        // Read before the delete, which frees the item that holds it.
        TMenuItem* next = items->next;
        delete items;
        items = next;
    }
}

TMenuItem& newLine() {
    return *new TMenuItem(nullptr, 0, kbNoKey, hcNoContext);
}

TSubMenu& operator+(TSubMenu& s, TMenuItem& i) {
    // The last title of the chain takes the item: in a + x + b + y, with submenus a and b, y goes
    // into b.
    TMenuItem* last = lastOf(&s);
    if (!last->subMenu)
        last->subMenu = new TMenu;
    TMenu* menu = last->subMenu;
    if (!menu->items) {
        menu->items = &i;
        menu->deflt = &i;
    } else {
        lastOf(menu->items)->next = &i;
    }
    return s;
}

TSubMenu& operator+(TSubMenu& s1, TSubMenu& s2) {
    s1.append(&s2);
    return s1;
}

TMenuItem& operator+(TMenuItem& i1, TMenuItem& i2) {
    i1.append(&i2);
    return i1;
}
