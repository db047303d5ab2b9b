#ifndef TV_STATUSLINE_H
#define TV_STATUSLINE_H

#include "tv/view.h"
#include <string>

// One entry of the status line: its "~"-marked text (null for a key that
// is bound without being shown), its key and its command.
class TStatusItem {
public:
    TStatusItem(const char* aText, ushort key, ushort cmd, TStatusItem* aNext = nullptr);
    TStatusItem(const TStatusItem&) = delete;
    TStatusItem& operator=(const TStatusItem&) = delete;

    TStatusItem* next;
    const char* text;
    ushort keyCode;
    ushort command;

private:
    std::string textStorage;
};

// The items shown while the help context is within min..max.
class TStatusDef {
public:
    TStatusDef(ushort aMin, ushort aMax, TStatusItem* someItems = nullptr,
               TStatusDef* aNext = nullptr);
    TStatusDef(const TStatusDef&) = delete;
    TStatusDef& operator=(const TStatusDef&) = delete;

    TStatusDef* next;
    ushort min, max;
    TStatusItem* items;
};

// "def + item" appends the item to the last definition of the chain,
// "def + def" appends a definition.
TStatusDef& operator+(TStatusDef& s1, TStatusItem& s2);
TStatusDef& operator+(TStatusDef& s1, TStatusDef& s2);

// The bottom row: the items of the definition that covers the current help
// context, back to back. The program hands it every key and every click on
// it before anything else (TProgram::getEvent), so its keys work even
// while a dialog is open. It owns its definitions.
class TStatusLine : public TView {
public:
    TStatusLine(const TRect& bounds, TStatusDef& aDefs);
    ~TStatusLine() override;

    void draw() override;
    void handleEvent(TEvent& event) override;
    // Text shown after the items for a help context; none by default.
    virtual const char* hint(ushort aHelpCtx);
    // Follows the help context of the modal view (the definition to show).
    void update();

    TStatusItem* items = nullptr;
    TStatusDef* defs;

private:
    void findItems();
    TStatusItem* itemAt(TPoint mouse);
    void trackClick(TEvent& event);

    // The item drawn highlighted while the mouse holds it.
    TStatusItem* pressed = nullptr;
};

#endif
