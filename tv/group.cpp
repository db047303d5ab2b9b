#include "tv/group.h"
#include "tv/drawregion.h"
#include "tv/program.h"

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
    options |= ofSelectable | ofBuffered;
    eventMask = 0xFFFF;
}

TGroup::~TGroup() {
    destroySubviews();
}

void TGroup::destroySubviews() {
    // Views still inserted belong to the group.
    std::vector<TView*> views = std::move(subviews);
    subviews.clear();
    current = nullptr;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        (*it)->owner = nullptr;
        TObject::destroy(*it);
    }
}

void TGroup::shutDown() {
    while (!subviews.empty())
        TObject::destroy(subviews.back());
    current = nullptr;
    TView::shutDown();
}

void TGroup::insert(TView* p) {
    insertBefore(p, nullptr);
}

void TGroup::insertBefore(TView* p, TView* target) {
    if (!p || p->owner || (target && target->owner != this))
        return;
    if (p->options & ofCenterX)
        p->origin.x = (size.x - p->size.x) / 2;
    if (p->options & ofCenterY)
        p->origin.y = (size.y - p->size.y) / 2;
    // target null: on top of everything; else just below target.
    auto at = target ? subviews.begin() + indexOf(target) : subviews.end();
    subviews.insert(at, p);
    p->owner = this;
    p->keepBounds();
    if ((p->state & sfVisible) && (p->options & ofSelectable)) {
        // Windows come to the front and take the focus; in a dialog the
        // first control inserted keeps it.
        if ((p->options & ofTopSelect) || !current)
            setCurrent(p, normalSelect);
    }
    if (state & sfActive)
        p->setState(sfActive, True);
    drawView();
}

void TGroup::remove(TView* p) {
    if (!p || p->owner != this)
        return;
    bool wasCurrent = current == p;
    if (wasCurrent) {
        focusView(p, False);
        p->setState(sfSelected, False);
        current = nullptr;
    }
    subviews.erase(subviews.begin() + indexOf(p));
    p->owner = nullptr;
    if (wasCurrent)
        resetCurrent();
    drawView();
}

int TGroup::indexOf(const TView* p) const {
    for (size_t i = 0; i < subviews.size(); ++i)
        if (subviews[i] == p)
            return static_cast<int>(i);
    return -1;
}

void TGroup::forEach(const std::function<void(TView*)>& action) {
    std::vector<TView*> views = subviews;
    for (TView* v : views)
        if (v->owner == this)
            action(v);
}

TView* TGroup::firstThat(const std::function<bool(TView*)>& test) {
    for (TView* v : subviews)
        if (test(v))
            return v;
    return nullptr;
}

void TGroup::draw() {
    drawSubviews();
}

TRect reachOf(const TView* v) {
    TRect r = v->getBounds();
    if (v->state & sfShadow) {
        r.b.x += 2;
        r.b.y += 1;
    }
    return r;
}

void TGroup::drawSubviews(size_t from) {
    // A view outside the area writes nothing in it: not drawn.
    TRect area = TDrawRegion::area();
    const TPoint g = makeGlobal(TPoint(0, 0));
    area.move(-g.x, -g.y);
    for (size_t i = from; i < subviews.size(); ++i) {
        TView* v = subviews[i];
        if (!(v->state & sfVisible) || reachOf(v).intersect(area).isEmpty())
            continue;
        v->draw();
        if (v->state & sfShadow)
            drawShadow(v);
    }
}

void TGroup::drawShadow(TView* p) {
    // Two columns to the right and one row below, the characters kept.
    const uchar shadowAttr = 0x08;
    if (!exposed())
        return;
    TRect b = p->getBounds();
    TRect parts[2] = {TRect(b.b.x, b.a.y + 1, b.b.x + 2, b.b.y + 1),
                      TRect(b.a.x + 2, b.b.y, b.b.x, b.b.y + 1)};
    TRect clip = getClipRect();
    TPoint g = makeGlobal(TPoint(0, 0));
    TRect area = TDrawRegion::area();
    area.move(-g.x, -g.y);
    clip.intersect(area);
    for (TRect r : parts) {
        r.intersect(clip);
        for (int y = r.a.y; y < r.b.y; ++y)
            for (int x = r.a.x; x < r.b.x; ++x)
                TScreen::at(g.x + x, g.y + y).attr = shadowAttr;
    }
}

void TGroup::redraw() {
    drawView();
}

void TGroup::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evNothing)
        return;
    if (event.what & focusedEvents) {
        phase = phPreProcess;
        routeFocused(event);
    } else {
        phase = phFocused;
        if (event.what & positionalEvents) {
            routePositional(event);
        } else {
            forEach([&](TView* v) {
                if (event.what != evNothing && (event.what & v->eventMask))
                    v->handleEvent(event);
            });
        }
    }
    phase = phFocused;
}

void TGroup::routeFocused(TEvent& event) {
    // Pre-process and post-process views are asked from the top of the
    // Z-order down, so the one inserted last wins a shared hot key.
    auto pass = [&](ushort option) {
        std::vector<TView*> views = subviews;
        for (auto it = views.rbegin(); it != views.rend() && event.what != evNothing; ++it) {
            TView* v = *it;
            if (v->owner != this || !(v->options & option) || (v->state & sfDisabled) ||
                !(event.what & v->eventMask))
                continue;
            v->handleEvent(event);
        }
    };
    phase = phPreProcess;
    pass(ofPreProcess);
    if (event.what == evNothing)
        return;
    phase = phFocused;
    if (current && !(current->state & sfDisabled) && (event.what & current->eventMask))
        current->handleEvent(event);
    if (event.what == evNothing)
        return;
    phase = phPostProcess;
    pass(ofPostProcess);
}

void TGroup::routePositional(TEvent& event) {
    TPoint local = makeLocal(event.mouse.where);
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        TView* v = *it;
        if ((v->state & sfVisible) && v->getBounds().contains(local)) {
            if (!(v->state & sfDisabled) && (event.what & v->eventMask))
                v->handleEvent(event);
            return;
        }
    }
}

void TGroup::changeBounds(const TRect& bounds) {
    TPoint d = (bounds.b - bounds.a) - size;
    setBounds(bounds);
    if (d.x != 0 || d.y != 0) {
        forEach([&](TView* v) {
            TRect r;
            v->calcBounds(r, d);
            v->followingOwner = true;
            v->changeBounds(r);
            v->followingOwner = false;
        });
    }
    drawView();
}

void TGroup::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfActive | sfDragging))
        forEach([&](TView* v) { v->setState(aState & (sfActive | sfDragging), enable); });
    if ((aState & sfFocused) && current)
        current->setState(sfFocused, enable);
}

void TGroup::focusView(TView* p, Boolean enable) {
    if ((state & sfFocused) && p)
        p->setState(sfFocused, enable);
}

void TGroup::selectView(TView* p, Boolean enable) {
    if (p)
        p->setState(sfSelected, enable);
}

void TGroup::setCurrent(TView* p, selectMode mode) {
    if (current == p)
        return;
    focusView(current, False);
    if (mode != enterSelect)
        selectView(current, False);
    if (mode != leaveSelect)
        selectView(p, True);
    current = p;
    focusView(p, True);
    drawView();
}

void TGroup::resetCurrent() {
    // A hidden or removed current view hands the focus on: to the front
    // window among windows, else to the first control.
    auto usable = [](TView* v) {
        return (v->state & sfVisible) && (v->options & ofSelectable) && !(v->state & sfDisabled);
    };
    if (current && usable(current))
        return;
    TView* next = nullptr;
    for (auto it = subviews.rbegin(); it != subviews.rend() && !next; ++it)
        if (usable(*it) && ((*it)->options & ofTopSelect))
            next = *it;
    if (!next)
        next = firstThat(usable);
    setCurrent(next, normalSelect);
}

TView* TGroup::findNext(Boolean forwards) {
    if (!current || subviews.empty())
        return nullptr;
    int n = static_cast<int>(subviews.size());
    int start = indexOf(current);
    for (int step = 1; step < n; ++step) {
        int i = ((start + (forwards ? step : -step)) % n + n) % n;
        TView* v = subviews[i];
        if ((v->state & sfVisible) && (v->options & ofSelectable) && !(v->state & sfDisabled))
            return v;
    }
    return nullptr;
}

void TGroup::selectNext(Boolean forwards) {
    if (TView* p = findNext(forwards))
        p->select();
}

Boolean TGroup::focusNext(Boolean forwards) {
    TView* p = findNext(forwards);
    return p ? p->focus() : True;
}

ushort TGroup::execView(TView* p) {
    if (!p)
        return cmCancel;
    ushort saveOptions = p->options;
    TGroup* saveOwner = p->owner;
    TView* saveCurrent = current;
    p->options &= ~ofSelectable;
    p->setState(sfModal, True);
    if (!saveOwner)
        insert(p);
    setCurrent(p, enterSelect);
    ushort result = p->execute();
    if (!saveOwner && p->owner == this)
        remove(p);
    if (saveCurrent && saveCurrent->owner == this)
        setCurrent(saveCurrent, leaveSelect);
    else
        resetCurrent();
    p->setState(sfModal, False);
    p->options = saveOptions;
    return result;
}

ushort TGroup::execute() {
    do {
        endState = 0;
        do {
            TEvent e;
            getEvent(e);
            handleEvent(e);
            if (e.what != evNothing)
                eventError(e);
        } while (endState == 0);
    } while (!valid(endState));
    return endState;
}

void TGroup::endModal(ushort command) {
    if (state & sfModal)
        endState = command;
    else
        TView::endModal(command);
}

void TGroup::eventError(TEvent& event) {
    if (owner)
        owner->eventError(event);
}

Boolean TGroup::valid(ushort command) {
    if (command == cmReleasedFocus) {
        if (current && (current->options & ofValidate))
            return current->valid(command);
        return True;
    }
    std::vector<TView*> views = subviews;
    for (TView* v : views)
        if (!v->valid(command))
            return False;
    return True;
}

ushort TGroup::dataSize() {
    ushort total = 0;
    for (TView* v : subviews)
        total += v->dataSize();
    return total;
}

void TGroup::getData(void* rec) {
    ushort offset = 0;
    for (TView* v : subviews) {
        v->getData(static_cast<char*>(rec) + offset);
        offset += v->dataSize();
    }
}

void TGroup::setData(void* rec) {
    ushort offset = 0;
    for (TView* v : subviews) {
        v->setData(static_cast<char*>(rec) + offset);
        offset += v->dataSize();
    }
}

ushort TGroup::getHelpCtx() {
    ushort h = current ? current->getHelpCtx() : hcNoContext;
    return h == hcNoContext ? TView::getHelpCtx() : h;
}
