#ifndef TV_PROGRAM_H
#define TV_PROGRAM_H

#include "tv/group.h"
#include <memory>

class TStatusLine;
class TMenuBar;
class TDeskTop;
class TScreenUpdate;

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

    // Draws what the views asked for into the screen buffer (see
    // TScreenUpdate) and shows it. Runs before every wait for input, and
    // on request.
    void flushScreen();
    // Whether a view asked to be drawn since the last update.
    static bool screenDirty;
    void setScreenSize();

private:
    TEvent pending;
    std::unique_ptr<TScreenUpdate> screenUpdate;
    void drawCursor();
};

#endif
