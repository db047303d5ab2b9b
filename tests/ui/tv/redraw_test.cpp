// Screen updates that draw only the views that asked: after every update the
// buffer must be what a full redraw of the same state gives. The headless
// screen checks that after each update that drew less than everything (and
// throws on a stale cell); these tests drive real sequences through it, make
// sure they took that path, and that the check finds what it must find.
#include "tv/headless.h"
#include "tv/screenupdate.h"
#include "tv/tv.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

const ushort cmShowDialog = 200, cmShowMessage = 201;

// Counts its draws, to see which views an update draws.
template <class View> class Counted : public View {
public:
    using View::View;
    void draw() override {
        ++draws;
        View::draw();
    }
    int draws = 0;
};

class RedrawApp : public TApplication {
public:
    RedrawApp()
        : TProgInit(&RedrawApp::initStatusLine, &RedrawApp::initMenuBar, &TProgram::initDeskTop) {}

    static TMenuBar* initMenuBar(TRect r) {
        r.b.y = r.a.y + 1;
        return new Counted<TMenuBar>(
            r, *new TSubMenu("~F~ile", kbAltF) +
                   *new TMenuItem("~D~ialog", cmShowDialog, kbF2, hcNoContext, "F2") +
                   *new TMenuItem("~M~essage", cmShowMessage, kbF9, hcNoContext, "F9") + newLine() +
                   *new TMenuItem("E~x~it", cmQuit, kbAltX, hcNoContext, "Alt-X") +
                   *new TSubMenu("~W~indow", kbAltW) +
                   *new TMenuItem("~Z~oom", cmZoom, kbF5, hcNoContext, "F5") +
                   *new TMenuItem("~N~ext", cmNext, kbF6, hcNoContext, "F6") +
                   *new TMenuItem("~C~lose", cmClose, kbAltF3, hcNoContext, "Alt-F3"));
    }
    static TStatusLine* initStatusLine(TRect r) {
        r.a.y = r.b.y - 1;
        return new Counted<TStatusLine>(r, *new TStatusDef(0, 0xFFFF) +
                                               *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit) +
                                               *new TStatusItem("~F6~ Next", kbF6, cmNext));
    }

    void handleEvent(TEvent& event) override {
        TApplication::handleEvent(event);
        if (event.what != evCommand)
            return;
        if (event.message.command == cmShowDialog) {
            showDialog();
            clearEvent(event);
        } else if (event.message.command == cmShowMessage) {
            messageBox("The text has been changed. Save it?", mfConfirmation | mfYesNoCancel);
            clearEvent(event);
        }
    }

    // A dialog over the windows: an input line with its label, check boxes
    // and two buttons.
    static void showDialog() {
        auto* d = new TDialog(TRect(15, 4, 65, 16), "Options");
        auto* input = new TInputLine(TRect(3, 3, 30, 4), 40);
        d->insert(input);
        d->insert(new TLabel(TRect(2, 2, 20, 3), "~N~ame", input));
        d->insert(new TCheckBoxes(TRect(3, 5, 30, 7),
                                  new TSItem("~A~rmour", new TSItem("~T~ext", nullptr))));
        d->insert(new TButton(TRect(34, 3, 46, 5), "O~K~", cmOK, bfDefault));
        d->insert(new TButton(TRect(34, 6, 46, 8), "Cancel", cmCancel, bfNormal));
        d->selectNext(False);
        TProgram::deskTop->execView(d);
        TObject::destroy(d);
    }
};

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + " of the text, with a\ttab and some more words\n";
    return text;
}

ushort giveUpChanges(int, ...) {
    return cmNo;
}

class RedrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        hb = THeadlessBackend::install();
        // Changed texts are given up when the program ends.
        TEditor::editorDialog = &giveUpChanges;
        app = new RedrawApp;
        // The background counted as well: in place of the desktop's own.
        TDeskTop* desk = TProgram::deskTop;
        TView* old = desk->background;
        desk->remove(old);
        TObject::destroy(old);
        background = new Counted<TBackground>(desk->getExtent(), TDeskTop::defaultBkgrnd);
        desk->insertBefore(background, desk->first());
        desk->background = background;
        // Two windows that overlap, the front one casting its shadow on the
        // other.
        back = openWindow(TRect(0, 0, 60, 17), 1);
        front = openWindow(TRect(12, 5, 78, 22), 2);
        before = TScreenUpdate::counts;
    }
    void TearDown() override {
        delete app;
        TEditor::editorDialog = &TEditor::defEditorDialog;
        TScreenUpdate::checked = true;
    }

    TEditWindow* openWindow(const TRect& r, int number) {
        auto* w = new TEditWindow(r, "", number);
        w->editor->setText(numberedLines(200));
        TProgram::deskTop->insert(w);
        return w;
    }
    unsigned partialUpdates() const { return TScreenUpdate::counts.partial - before.partial; }
    unsigned wholeUpdates() const { return TScreenUpdate::counts.whole - before.whole; }

    THeadlessBackend* hb = nullptr;
    RedrawApp* app = nullptr;
    Counted<TBackground>* background = nullptr;
    TEditWindow *back = nullptr, *front = nullptr;
    TScreenUpdate::Counts before;
};

TEvent mouse(ushort what, TPoint where, uchar buttons = mbLeftButton) {
    return TEvent::mouseEvent(what, where, buttons, 0);
}

TEvent wheel(TPoint where, uchar direction) {
    TEvent e = TEvent::mouseEvent(evMouseWheel, where, 0, 0);
    e.mouse.wheel = direction;
    return e;
}

// An event that changes nothing: the screen is updated before the steps
// after it.
void letUpdate(THeadlessBackend* hb) {
    hb->post(TEvent::mouseEvent(evMouseMove, {0, 0}, 0, 0));
}

// A press, moves to each point and the release there.
void drag(THeadlessBackend* hb, TPoint from, const std::vector<TPoint>& through) {
    hb->post(mouse(evMouseDown, from));
    for (TPoint p : through)
        hb->post(mouse(evMouseMove, p));
    hb->post(mouse(evMouseUp, through.back(), 0));
}

struct Sequence {
    const char* name;
    std::function<void(THeadlessBackend*, TEditWindow* back, TEditWindow* front)> script;
};

// The front window's editor starts at (13, 7) on the screen (the desktop
// begins on row 1), its frame's title bar is row 6, its bottom right corner
// (77, 22).
const std::vector<Sequence> sequences = {
    {"typing, deleting and undoing in the editor",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         hb->type("Hello, world");
         hb->key(kbEnter);
         hb->type("\xc3\xa9t\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 wide");
         for (int i = 0; i < 4; ++i)
             hb->key(kbBack);
         hb->key(kbHome);
         hb->key(kbDel);
         hb->key(kbCtrlY);
     }},
    {"page, line and cursor moves",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         for (int i = 0; i < 5; ++i)
             hb->key(kbPgDn);
         for (int i = 0; i < 3; ++i)
             hb->key(kbPgUp);
         for (ushort k : {kbDown, kbDown, kbRight, kbEnd, kbLeft, kbUp, kbCtrlEnd, kbCtrlHome})
             hb->key(k);
         for (int i = 0; i < 70; ++i) // past the window's right edge: it scrolls across
             hb->key(kbRight);
         hb->key(kbHome);
         for (int i = 0; i < 6; ++i)
             hb->key(kbDown, kbShift);
     }},
    {"scrolling with the wheel and the scroll bar",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         for (int i = 0; i < 4; ++i)
             hb->post(wheel({40, 12}, mwDown));
         hb->post(wheel({40, 12}, mwUp));
         hb->click({77, 21}); // the vertical bar's down arrow
         hb->click({77, 15}); // the bar below the thumb: a page
         hb->click({30, 10}); // into the text: the cursor goes there
     }},
    {"menus opened over the windows",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         hb->key(kbAltF);
         hb->key(kbDown);
         hb->key(kbRight); // the Window menu
         hb->key(kbDown);
         hb->key(kbLeft);
         hb->key(kbEsc);
         hb->key(kbEsc);
         hb->key(kbF10);
         hb->key(kbEsc);
     }},
    {"a dialog over the windows",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         hb->key(kbF2);
         hb->type("Alice");
         hb->key(kbBack);
         hb->key(kbTab);
         hb->type(" ");
         hb->key(kbDown);
         hb->type(" ");
         hb->key(kbTab);
         hb->key(kbTab);
         hb->key(kbEsc);
     }},
    {"a message box",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         hb->key(kbF9);
         hb->key(kbTab);
         hb->key(kbTab);
         hb->key(kbEnter);
         hb->type("x");
     }},
    {"windows brought to the front, zoomed and closed",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         hb->key(kbF6);
         hb->type("back");
         hb->key(kbF6);
         hb->key(kbF5);
         hb->key(kbPgDn);
         hb->key(kbF5);
         hb->click({5, 3}); // into the window behind
         hb->key(kbPgDn);
         hb->key(kbAltF3);
         hb->key(kbPgDn);
     }},
    {"a window moved and resized with the mouse",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         drag(hb, {77, 22}, {{75, 21}, {66, 18}, {60, 17}}); // the corner
         hb->key(kbPgDn);
         drag(hb, {40, 6}, {{38, 7}, {30, 9}, {4, 12}}); // the title bar, partly off the left
         hb->key(kbPgDn);
         drag(hb, {20, 12}, {{22, 3}});
         hb->type("moved");
     }},
    {"a window behind changing under the one in front and its shadow",
     [](THeadlessBackend* hb, TEditWindow* back, TEditWindow* front) {
         // A wide character of the front window on the back window's last
         // column (58) and the next: cut by the back window's rectangle.
         hb->check([front] {
             front->editor->insertText(std::string(45, '.') + "\xe4\xb8\xad\xe6\x96\x87\n", False);
         });
         letUpdate(hb);
         hb->check([back] { back->editor->scrollTo(0, 40); });
         letUpdate(hb);
         hb->key(kbPgDn);
         hb->check([back] {
             back->editor->setCurPtr(back->editor->buffer().length(), smNone);
             back->editor->insertText("appended behind\n", False);
         });
         letUpdate(hb);
         hb->key(kbF2); // with the dialog in front as well
         hb->check([back] { back->editor->scrollTo(3, 100); });
         letUpdate(hb);
         hb->key(kbEsc);
     }},
    {"a window changing under an open menu",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow* front) {
         hb->key(kbAltW);
         hb->check([front] { front->editor->scrollTo(0, 20); });
         letUpdate(hb);
         hb->key(kbDown);
         hb->check([front] { front->editor->scrollTo(8, 60); });
         letUpdate(hb);
         hb->key(kbEsc);
         hb->key(kbEsc);
     }},
    {"the screen resized",
     [](THeadlessBackend* hb, TEditWindow*, TEditWindow*) {
         hb->key(kbPgDn);
         hb->resize(100, 32);
         hb->key(kbPgDn);
         hb->type("wider");
         hb->resize(50, 14);
         hb->key(kbPgUp);
         hb->key(kbF6);
         hb->resize(80, 25);
         hb->key(kbPgDn);
     }},
};

TEST_F(RedrawTest, EverySequenceLeavesTheScreenAsAFullRedrawWould) {
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        TearDown();
        SetUp();
        s.script(hb, back, front);
        hb->key(kbAltX);
        // The headless screen throws on an update that left a stale cell.
        EXPECT_NO_THROW(app->run());
        EXPECT_GT(partialUpdates(), 0u) << "no update drew only some views";
    }
}

TEST_F(RedrawTest, AWindowHiddenAndShownAgain) {
    hb->key(kbPgDn);
    hb->check([&] { back->hide(); });
    hb->key(kbPgDn);
    hb->check([&] { back->show(); });
    hb->key(kbPgDn);
    hb->check([&] { front->hide(); });
    hb->check([&] { EXPECT_NE(hb->find("line 1 of the text").x, -1); });
    hb->key(kbAltX);
    EXPECT_NO_THROW(app->run());
}

// A counter that asks to be drawn when it counts.
class Ticker : public TView {
public:
    using TView::TView;
    void draw() override {
        TDrawBuffer b;
        b.moveChar(0, U'0' + char32_t(ticks % 10), 0x2F, size.x);
        writeLine(0, 0, size.x, size.y, b);
    }
    void tick() {
        ++ticks;
        drawView();
    }
    int ticks = 0;
};

TEST_F(RedrawTest, AViewUnderAShadowKeepsTheShadow) {
    // Under the front window's right shadow only, on the desktop's last
    // two columns: the window itself does not reach into it.
    auto* ticker = new Ticker(TRect(78, 9, 80, 12));
    TProgram::deskTop->insertBefore(ticker, front);
    app->flushScreen();
    for (int i = 0; i < 3; ++i) {
        hb->check([ticker] { ticker->tick(); });
        letUpdate(hb);
    }
    hb->check([&] {
        EXPECT_EQ(hb->ch(78, 11), U'3');
        EXPECT_EQ(hb->attr(78, 11), 0x08) << "in the shadow";
    });
    hb->key(kbAltX);
    EXPECT_NO_THROW(app->run());
}

TEST_F(RedrawTest, APageMoveDrawsNeitherTheDesktopNorTheBarsNorTheWindowBehind) {
    TScreenUpdate::checked = false; // its full redraws would count
    app->flushScreen();
    const int backgroundDraws = background->draws;
    auto* menuBar = static_cast<Counted<TMenuBar>*>(TProgram::menuBar);
    auto* statusLine = static_cast<Counted<TStatusLine>*>(TProgram::statusLine);
    const int menuDraws = menuBar->draws, statusDraws = statusLine->draws;
    const unsigned whole = TScreenUpdate::counts.whole;
    std::string firstShown;
    hb->check([&] { firstShown = hb->text(13, 7, 20); });
    for (int i = 0; i < 5; ++i)
        hb->key(kbPgDn);
    hb->check([&] {
        EXPECT_NE(hb->text(13, 7, 20), firstShown) << "the page moved";
        EXPECT_EQ(TScreenUpdate::counts.whole, whole);
        EXPECT_EQ(background->draws, backgroundDraws);
        EXPECT_EQ(menuBar->draws, menuDraws);
        EXPECT_EQ(statusLine->draws, statusDraws);
    });
    hb->key(kbAltX);
    app->run();
}

// Draws one row and leaves the others unwritten: what is under it shows
// through, which the update has to draw from the bottom.
class OneRow : public TView {
public:
    using TView::TView;
    void draw() override { writeStr(0, 0, text, 0x4E); }
    std::string text = "first";
};

TEST_F(RedrawTest, AViewThatLeavesCellsUnwrittenIsDrawnFromTheBottom) {
    auto* view = new OneRow(TRect(5, 15, 30, 20)); // over both windows and the shadow
    TProgram::deskTop->insert(view);
    app->flushScreen();
    const unsigned fromBottom = TScreenUpdate::counts.fromBottom;
    hb->check([&] {
        view->text = "second";
        view->drawView();
    });
    hb->key(kbPgDn); // the front window's text changes under the view too
    hb->check([&] {
        EXPECT_EQ(hb->text(5, 16, 6), "second");
        EXPECT_GT(TScreenUpdate::counts.fromBottom, fromBottom);
    });
    hb->key(kbAltX);
    EXPECT_NO_THROW(app->run());
}

// Shows a value it is told about without asking to be drawn: the update
// leaves it as it was, and the check against a full redraw must say so.
class Unannounced : public TView {
public:
    using TView::TView;
    void draw() override { writeStr(0, 0, text, 0x1F); }
    std::string text = "old";
};

TEST_F(RedrawTest, TheCheckFindsACellLeftStale) {
    auto* view = new Unannounced(TRect(2, 2, 10, 3));
    back->insert(view);
    app->flushScreen();
    hb->check([&] { view->text = "new"; });
    hb->key(kbPgDn); // some other view asks
    hb->key(kbAltX);
    try {
        app->run();
        ADD_FAILURE() << "the stale cell went unnoticed";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("the cell at (2, 3)"), std::string::npos) << e.what();
    }
}

} // namespace

namespace {

// A row buffer holds maxViewWidth cells: on a wider screen a view as wide
// writes what its buffer holds and no more (under the address sanitizer a
// read past it fails).
TEST(WideScreen, ViewsWiderThanARowBufferWriteOnlyWhatItHolds) {
    THeadlessBackend* hb = THeadlessBackend::install(maxViewWidth + 88, 30);
    auto* app = new TApplication;
    hb->type("x");
    hb->check([&] {
        EXPECT_EQ(hb->ch(maxViewWidth - 1, 5), U'\u2591');
        EXPECT_EQ(hb->ch(maxViewWidth + 87, 5), U' ');
        EXPECT_EQ(hb->attr(maxViewWidth + 87, 5), 0x07);
    });
    hb->key(kbAltX);
    EXPECT_NO_THROW(app->run());
    delete app;
}

} // namespace
