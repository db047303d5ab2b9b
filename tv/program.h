#ifndef TV_PROGRAM_H
#define TV_PROGRAM_H

#include "tv/group.h"

class TStatusLine;
class TMenuBar;
class TDeskTop;

// Holds the three creation hooks. It is a virtual base of TProgram, so the
// most derived application class hands its own hooks to it.
class TProgInit {
public:
    TProgInit(TStatusLine* (*cStatusLine)(TRect), TMenuBar* (*cMenuBar)(TRect),
              TDeskTop* (*cDeskTop)(TRect));

protected:
    TStatusLine* (*createStatusLine)(TRect);
    TMenuBar* (*createMenuBar)(TRect);
    TDeskTop* (*createDeskTop)(TRect);
};

class TProgram : public TGroup, public virtual TProgInit {
public:
    TProgram();
    ~TProgram() override;
    void shutDown() override;

    static TProgram* application;
    static TStatusLine* statusLine;
    static TMenuBar* menuBar;
    static TDeskTop* deskTop;

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    virtual void run();
    void getEvent(TEvent& event) override;
    void putEvent(TEvent& event) override;
    Boolean eventAvail() override;
    void handleEvent(TEvent& event) override;
    virtual void idle();
    virtual void outOfMemory();
    TView* validView(TView* p);
    // True when the memory reserve has been used up (see tv/memory.cpp).
    static Boolean lowMemory();
    virtual TView* insertWindow(TView* window);

    // Paints the whole view tree into the screen buffer and shows it. Runs
    // before every wait for input, and on request.
    void flushScreen();
    // Whether a repaint has been asked for since the last one.
    static bool screenDirty;
    void setScreenSize();

private:
    TEvent pending;
    void drawCursor();
};

#endif
