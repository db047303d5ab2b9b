#include "tv/menuview.h"
#include "tv/group.h"
#include "tv/menubox.h"
#include <cctype>

TMenuView::TMenuView(const TRect& bounds, TMenu* aMenu, TMenuView* aParent)
    : TView(bounds), parentMenu(aParent), menu(aMenu) {
    eventMask |= evBroadcast;
}

TMenuView::TMenuView(const TRect& bounds) : TView(bounds) {
    eventMask |= evBroadcast;
}

// The modal loop of an open menu. Keys and the mouse move the highlight;
// choosing a submenu opens a box that runs this same loop, one level down.
// An event that belongs to a menu further up (a click on another title,
// Left/Right, Alt and another title's letter, a command) ends the box and
// is put back, so that the parent handles it next.
ushort TMenuView::execute() {
    Tracking t;
    endedByPassBack = false;
    current = menu && menu->deflt && menu->deflt->isSelectable() ? menu->deflt : firstItem();
    drawView();
    TEvent event;
    for (;;) {
        getEvent(event);
        Step step = Step::stay;
        switch (event.what) {
        case evKeyDown:
            step = trackKey(event, t);
            break;
        case evMouseDown:
        case evMouseUp:
        case evMouseMove:
            step = trackMouse(event, t);
            break;
        case evCommand:
            step = trackCommand(event, t);
            break;
        default:
            break;
        }
        drawView();
        if (step == Step::leave)
            break;
        bool wantsOpen = step == Step::choose || (t.dropDown && isBar());
        if (wantsOpen && current && !current->disabled) {
            if (current->isSubMenu())
                openSubMenu(t);
            else if (step == Step::choose && current->command)
                t.result = current->command;
        }
        if (t.result)
            break;
    }
    endedByPassBack = t.passBack && !t.result;
    if (endedByPassBack)
        putEvent(event);
    current = nullptr;
    drawView();
    return t.result;
}

void TMenuView::openSubMenu(Tracking& t) {
    if (!current->subMenu->items || !owner)
        return;
    TRect r = getItemRect(current);
    TPoint at = isBar() ? TPoint(origin.x + r.a.x - 1, origin.y + r.b.y)
                        : TPoint(origin.x + r.b.x - 1, origin.y + r.a.y);
    TMenuView* box = topMenu()->newSubView(TRect(at, owner->size), current->subMenu, this);
    if (isBar())
        t.dropDown = true;
    t.result = owner->execView(box);
    bool passedBack = box->endedByPassBack;
    TObject::destroy(box);
    // Esc in the box closes only the box: the bar stays, its title
    // highlighted, until the next key.
    if (!t.result && !passedBack)
        t.dropDown = false;
}

TMenuView::Step TMenuView::trackKey(TEvent& event, Tracking& t) {
    ushort code = event.keyDown.keyCode;
    switch (code) {
    case kbEsc:
        return Step::leave;
    case kbEnter:
        return Step::choose;
    case kbHome:
    case kbPgUp:
        current = firstItem();
        return Step::stay;
    case kbEnd:
    case kbPgDn:
        current = lastItem();
        return Step::stay;
    default:
        break;
    }
    if (isBar())
        return trackBarKey(event, t);
    return trackBoxKey(event, t);
}

TMenuView::Step TMenuView::trackBarKey(TEvent& event, Tracking& t) {
    switch (event.keyDown.keyCode) {
    case kbLeft:
        current = prevItem(current);
        return Step::stay;
    case kbRight:
        current = nextItem(current);
        return Step::stay;
    case kbDown:
        return Step::choose;
    default:
        return trackLetter(event, t);
    }
}

TMenuView::Step TMenuView::trackBoxKey(TEvent& event, Tracking& t) {
    switch (event.keyDown.keyCode) {
    case kbUp:
        current = prevItem(current);
        return Step::stay;
    case kbDown:
        current = nextItem(current);
        return Step::stay;
    case kbLeft:
    case kbRight:
        // The neighbouring submenu is the bar's business.
        if (!parentMenu)
            return Step::stay;
        t.passBack = true;
        return Step::leave;
    default:
        return trackLetter(event, t);
    }
}

// Letters: Alt and a title's letter opens that title (from a box: by
// handing the key up to the bar); a plain letter picks this menu's item;
// any other key may be the hot key of an item somewhere in the tree.
TMenuView::Step TMenuView::trackLetter(TEvent& event, Tracking& t) {
    ushort code = event.keyDown.keyCode;
    TMenuView* top = topMenu();
    if (TMenuItem* p = top->findAltItem(code)) {
        if (top == this) {
            current = p;
            return Step::choose;
        }
        if (parentMenu == top && top->current == p)
            return Step::stay;
        t.passBack = true;
        return Step::leave;
    }
    if (char ch = plainLetter(event)) {
        if (TMenuItem* p = findItem(ch)) {
            current = p;
            return Step::choose;
        }
    }
    if (TMenuItem* p = top->hotKey(code)) {
        t.result = p->command;
        return Step::leave;
    }
    return Step::stay;
}

// The printable ASCII character a key typed, 0 for any other key.
char TMenuView::plainLetter(const TEvent& event) {
    if (getAltChar(event.keyDown.keyCode))
        return 0;
    std::string_view text = event.keyDown.getText();
    if (text.size() != 1 || text[0] <= ' ' || text[0] >= 0x7f)
        return 0;
    return text[0];
}

TMenuView::Step TMenuView::trackMouse(TEvent& event, Tracking& t) {
    // Without a button held, moving the mouse changes nothing.
    if (event.what == evMouseMove && !event.mouse.buttons)
        return Step::stay;
    return isBar() ? trackBarMouse(event, t) : trackBoxMouse(event, t);
}

TMenuView::Step TMenuView::trackBarMouse(TEvent& event, Tracking& t) {
    TPoint where = event.mouse.where;
    if (!mouseInView(where))
        return event.what == evMouseMove ? Step::stay : Step::leave;
    TMenuItem* p = itemAt(where);
    if (event.what == evMouseDown) {
        if (!p)
            return Step::leave;
        current = p;
        t.dropDown = true;
        return Step::stay;
    }
    if (p)
        current = p;
    // A title that is a command of its own acts on release.
    if (event.what == evMouseUp && p && !p->isSubMenu())
        return Step::choose;
    return Step::stay;
}

TMenuView::Step TMenuView::trackBoxMouse(TEvent& event, Tracking& t) {
    TPoint where = event.mouse.where;
    if (mouseInView(where)) {
        current = itemAt(where);
        return event.what == evMouseUp && current ? Step::choose : Step::stay;
    }
    if (mouseInOwner(where))
        return Step::stay;
    if (event.what == evMouseMove && !mouseInMenus(where))
        return Step::stay;
    if (!parentMenu)
        return event.what == evMouseDown ? Step::leave : Step::stay;
    t.passBack = true;
    return Step::leave;
}

TMenuView::Step TMenuView::trackCommand(TEvent& event, Tracking& t) {
    if (event.message.command == cmMenu)
        return isBar() ? Step::stay : Step::leave;
    // A command from elsewhere (a status-line key, say) closes the menus
    // and runs after them.
    t.passBack = true;
    return Step::leave;
}

TMenuItem* TMenuView::findItem(char ch) {
    if (!menu || !ch)
        return nullptr;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (TMenuItem* p = menu->items; p; p = p->next)
        if (p->isSelectable() && !p->disabled && ::hotKey(p->name) == upper)
            return p;
    return nullptr;
}

TMenuItem* TMenuView::findAltItem(ushort keyCode) {
    if (!menu || !keyCode)
        return nullptr;
    for (TMenuItem* p = menu->items; p; p = p->next)
        if (p->isSubMenu() && !p->disabled && p->keyCode == keyCode)
            return p;
    return findItem(getAltChar(keyCode));
}

TRect TMenuView::getItemRect(TMenuItem*) {
    return TRect(0, 0, 0, 0);
}

ushort TMenuView::getHelpCtx() {
    for (TMenuView* v = this; v; v = v->parentMenu)
        if (v->current && v->current->isSelectable() && v->current->helpCtx != hcNoContext)
            return v->current->helpCtx;
    return helpCtx;
}

void TMenuView::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!menu)
        return;
    switch (event.what) {
    case evMouseDown:
        runModal(event);
        break;
    case evKeyDown:
        if (findAltItem(event.keyDown.keyCode)) {
            runModal(event);
        } else if (TMenuItem* p = hotKey(event.keyDown.keyCode)) {
            TEvent command = TEvent::command(p->command);
            putEvent(command);
            clearEvent(event);
        }
        break;
    case evCommand:
        if (event.message.command == cmMenu)
            runModal(event);
        break;
    case evBroadcast:
        if (event.message.command == cmCommandSetChanged)
            drawView();
        break;
    default:
        break;
    }
}

// Opens the menu with the event that asked for it as its first event, and
// hands the chosen command to the program as a command event.
void TMenuView::runModal(TEvent& event) {
    if (!owner)
        return;
    putEvent(event);
    ushort command = owner->execView(this);
    if (command && commandEnabled(command)) {
        TEvent chosen = TEvent::command(command);
        putEvent(chosen);
    }
    clearEvent(event);
}

TMenuItem* TMenuView::hotKey(ushort keyCode) {
    return menu && keyCode ? findHotKey(menu->items, keyCode) : nullptr;
}

TMenuItem* TMenuView::findHotKey(TMenuItem* items, ushort keyCode) {
    for (TMenuItem* p = items; p; p = p->next) {
        if (p->isSubMenu()) {
            if (TMenuItem* q = findHotKey(p->subMenu->items, keyCode))
                return q;
        } else if (p->isSelectable() && p->command && !p->disabled && p->keyCode == keyCode) {
            return p;
        }
    }
    return nullptr;
}

TMenuView* TMenuView::newSubView(const TRect& bounds, TMenu* aMenu, TMenuView* aParentMenu) {
    return new TMenuBox(bounds, aMenu, aParentMenu);
}

ushort TMenuView::itemColor(const TMenuItem* item, bool selected) {
    if (item->disabled)
        return selected ? cmenuSelectedDisabled : cmenuDisabled;
    return selected ? cmenuSelected : cmenuNormal;
}

TMenuItem* TMenuView::itemAt(TPoint mouse) {
    if (!menu)
        return nullptr;
    TPoint local = makeLocal(mouse);
    for (TMenuItem* p = menu->items; p; p = p->next)
        if (p->isSelectable() && getItemRect(p).contains(local))
            return p;
    return nullptr;
}

TMenuView* TMenuView::topMenu() {
    TMenuView* p = this;
    while (p->parentMenu)
        p = p->parentMenu;
    return p;
}

bool TMenuView::mouseInOwner(TPoint mouse) {
    if (!parentMenu || !parentMenu->current)
        return false;
    TRect r = parentMenu->getItemRect(parentMenu->current);
    return r.contains(parentMenu->makeLocal(mouse));
}

bool TMenuView::mouseInMenus(TPoint mouse) {
    for (TMenuView* p = parentMenu; p; p = p->parentMenu)
        if (p->mouseInView(mouse))
            return true;
    return false;
}

TMenuItem* TMenuView::firstItem() {
    return nextItem(nullptr);
}

TMenuItem* TMenuView::lastItem() {
    return prevItem(nullptr);
}

// The next selectable item after from (the first one after null),
// wrapping at the end and passing over separators.
TMenuItem* TMenuView::nextItem(TMenuItem* from) {
    if (!menu || !menu->items)
        return nullptr;
    TMenuItem* p = from;
    do {
        p = p && p->next ? p->next : menu->items;
        if (p->isSelectable())
            return p;
    } while (p != from && !(from == nullptr && p->next == nullptr));
    return from;
}

TMenuItem* TMenuView::prevItem(TMenuItem* from) {
    if (!menu || !menu->items)
        return nullptr;
    // Singly linked: walk once, remembering the selectable item seen last
    // before from (or the last one of all when from is first or null).
    TMenuItem* before = nullptr;
    TMenuItem* lastSelectable = nullptr;
    for (TMenuItem* p = menu->items; p; p = p->next) {
        if (p == from)
            before = lastSelectable;
        if (p->isSelectable())
            lastSelectable = p;
    }
    if (from && before)
        return before;
    return lastSelectable ? lastSelectable : from;
}
