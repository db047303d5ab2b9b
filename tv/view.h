#ifndef TV_VIEW_H
#define TV_VIEW_H

#include "tv/drawbuf.h"
#include "tv/event.h"
#include "tv/keys.h"
#include "tv/objects.h"
#include <string_view>

class TGroup;

// The base of everything on the screen: a rectangle of its owner with state
// and option flags, that draws itself and handles events.
class TView : public TObject {
public:
    enum phaseType { phFocused, phPreProcess, phPostProcess };
    enum selectMode { normalSelect, enterSelect, leaveSelect };

    explicit TView(const TRect& bounds);
    ~TView() override;
    void shutDown() override;

    // Geometry. origin is relative to the owner.
    TPoint origin, size, cursor;
    uchar growMode = 0;
    uchar dragMode = dmLimitLoY;
    ushort helpCtx = hcNoContext;
    ushort state = sfVisible;
    ushort options = 0;
    ushort eventMask = evMouseDown | evKeyDown | evCommand;
    TGroup* owner = nullptr;

    // The bounds the view was given (by its maker, a move, a zoom, the
    // user) and its owner's size then. A resize of the owner lays the view
    // out afresh from these, so that a screen too small for it changes it
    // only while it lasts.
    TRect homeBounds;
    TPoint homeOwnerSize;

    TRect getBounds() const;
    TRect getExtent() const; // (0, 0, size.x, size.y)
    TRect getClipRect() const;
    virtual void changeBounds(const TRect& bounds);
    void setBounds(const TRect& bounds);
    void locate(TRect& bounds);
    void growTo(int x, int y);
    void moveTo(int x, int y);
    virtual void calcBounds(TRect& bounds, TPoint delta);
    virtual void sizeLimits(TPoint& min, TPoint& max);
    TPoint makeGlobal(TPoint source) const;
    TPoint makeLocal(TPoint source) const;
    Boolean mouseInView(TPoint mouse) const;
    Boolean containsMouse(const TEvent& event) const;

    // Drawing. Views write into the screen buffer only while an update of
    // the screen draws them; drawView() asks for the view to be drawn at the
    // next update (see TScreenUpdate). A view's draw() writes every cell of
    // its extent, or what lies under it shows through.
    virtual void draw();
    void drawView();
    Boolean exposed() const;
    void writeBuf(int x, int y, int w, int h, const TDrawBuffer& b);
    void writeLine(int x, int y, int w, int h, const TDrawBuffer& b);
    void writeChar(int x, int y, char32_t c, uchar attr, int count);
    void writeStr(int x, int y, std::string_view str, uchar attr);
    // The window palette this view sits on (wpBlueWindow, wpGrayWindow...).
    virtual short windowPalette() const;

    // Cursor.
    void setCursor(int x, int y);
    void showCursor();
    void hideCursor();
    void normalCursor();
    void blockCursor();

    // Events.
    virtual void handleEvent(TEvent& event);
    void clearEvent(TEvent& event);
    virtual void getEvent(TEvent& event);
    virtual void putEvent(TEvent& event);
    Boolean mouseEvent(TEvent& event, ushort mask);
    virtual Boolean eventAvail();
    void keyEvent(TEvent& event);

    // State.
    virtual void setState(ushort aState, Boolean enable);
    Boolean getState(ushort aState) const { return (state & aState) == aState; }
    void show();
    void hide();
    void select();
    Boolean focus();
    void makeFirst();
    void putInFrontOf(TView* target);
    virtual ushort getHelpCtx();

    // Modal ending and validation.
    virtual void endModal(ushort command);
    virtual ushort execute();
    virtual Boolean valid(ushort command);

    // Data exchange with a dialog's record.
    virtual ushort dataSize();
    virtual void getData(void* rec);
    virtual void setData(void* rec);

    // Takes the present bounds as the view's own (homeBounds).
    void keepBounds();

    TView* TopView();
    // The view after this one in its owner's insertion order, or null.
    TView* nextView() const;
    TView* prevView() const;

    // Disabled-command bookkeeping is not needed by this framework: every
    // command is enabled.
    static Boolean commandEnabled(ushort) { return True; }

    void dragView(TEvent& event, uchar mode, TRect& limits, TPoint minSize, TPoint maxSize);

private:
    friend class TGroup;
    friend class TScreenUpdate;
    // Writes h rows of w cells at (x, y), row r taken from cells +
    // r * rowStride (0: the same row each time), clipped to what of the
    // view shows and to the area being drawn.
    void writeCells(int x, int y, int w, int h, const TScreenCell* cells, int rowStride);
    // Whether the view shows (it and its owners visible, something of it
    // inside them); if so the part that shows, in its own coordinates,
    // and its origin on the screen.
    bool placeOnScreen(TRect& clip, TPoint& global) const;
    // Asked to be drawn at the next update. A new view has never been.
    bool drawAsked = true;
    // Set while the owner lays the view out for its new size: the bounds
    // that come of it are not the view's own.
    bool followingOwner = false;
};

// Sends a message event to a view and returns the infoPtr of the view that
// cleared it, or null when nobody did.
void* message(TView* receiver, ushort what, ushort command, void* infoPtr);

#endif
