// The framework's core against a headless screen: focus and routing of
// events, modal loops, data exchange, validation and drawing.
#include "tv/headless.h"
#include "tv/tv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> journal;

// A selectable view that records the keys it is offered and takes one.
class Probe : public TView {
public:
    Probe(const TRect& r, std::string aName, ushort takes = kbNoKey, ushort opts = 0)
        : TView(r), name(std::move(aName)), takesKey(takes) {
        options |= ofSelectable | opts;
    }
    void handleEvent(TEvent& e) override {
        TView::handleEvent(e);
        if (e.what == evKeyDown && e.keyDown.keyCode == takesKey) {
            journal.push_back(name);
            clearEvent(e);
        } else if (e.what == evMouseDown) {
            journal.push_back(name + " mouse");
            clearEvent(e);
        }
    }
    void draw() override {
        TDrawBuffer b;
        b.moveChar(0, U'x', 0x4E, size.x);
        writeLine(0, 0, size.x, size.y, b);
    }
    std::string name;
    ushort takesKey;
};

// A view holding a two-byte field of a record.
class Word : public TView {
public:
    explicit Word(const TRect& r) : TView(r) {}
    ushort dataSize() override { return 2; }
    void getData(void* rec) override { std::memcpy(rec, &value, 2); }
    void setData(void* rec) override { std::memcpy(&value, rec, 2); }
    uint16_t value = 0;
};

class Refuser : public TView {
public:
    explicit Refuser(const TRect& r) : TView(r) {}
    Boolean valid(ushort command) override { return command != cmValid && command != cmClose; }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        hb = THeadlessBackend::install();
        app = new TApplication;
    }
    void TearDown() override { delete app; }
    THeadlessBackend* hb = nullptr;
    TApplication* app = nullptr;
};

TEST_F(CoreTest, FirstSelectableViewHasTheFocusAndTabWrapsInInsertionOrder) {
    auto* w = new TWindow(TRect(0, 0, 30, 10), "W", wnNoNumber);
    auto* a = new Probe(TRect(1, 1, 5, 2), "a");
    auto* b = new Probe(TRect(1, 2, 5, 3), "b");
    auto* c = new Probe(TRect(1, 3, 5, 4), "c");
    w->insert(a);
    w->insert(b);
    w->insert(c);
    EXPECT_EQ(w->current, a);
    std::vector<TView*> seen;
    for (ushort k : {kbTab, kbTab, kbTab, kbShiftTab, kbShiftTab}) {
        TEvent e = TEvent::key(k);
        w->handleEvent(e);
        seen.push_back(w->current);
    }
    EXPECT_EQ(seen, (std::vector<TView*>{b, c, a, c, b}));
    TObject::destroy(w);
}

TEST_F(CoreTest, SharedHotKeyGoesToTheViewInsertedLast) {
    TGroup g(TRect(0, 0, 20, 10));
    auto* first = new Probe(TRect(0, 0, 2, 1), "first", kbAltC, ofPreProcess);
    auto* second = new Probe(TRect(0, 1, 2, 2), "second", kbAltC, ofPreProcess);
    auto* focused = new Probe(TRect(0, 2, 2, 3), "focused", kbAltC);
    g.insert(focused);
    g.insert(first);
    g.insert(second);
    TEvent e = TEvent::key(kbAltC);
    g.handleEvent(e);
    EXPECT_EQ(journal, (std::vector<std::string>{"second"}));
    EXPECT_EQ(e.what, evNothing);
}

TEST_F(CoreTest, FocusedViewComesBeforePostProcess) {
    TGroup g(TRect(0, 0, 20, 10));
    auto* focused = new Probe(TRect(0, 0, 2, 1), "focused", 'x');
    auto* post = new Probe(TRect(0, 1, 2, 2), "post", 'x', ofPostProcess);
    g.insert(focused);
    g.insert(post);
    TEvent e = TEvent::key('x');
    g.handleEvent(e);
    TEvent y = TEvent::key('x');
    focused->takesKey = kbNoKey;
    g.handleEvent(y);
    EXPECT_EQ(journal, (std::vector<std::string>{"focused", "post"}));
}

TEST_F(CoreTest, MouseGoesToTheTopmostViewUnderThePointer) {
    auto* below = new Probe(TRect(10, 5, 30, 15), "below", kbNoKey, ofFirstClick);
    auto* above = new Probe(TRect(20, 8, 40, 12), "above", kbNoKey, ofFirstClick);
    TProgram::deskTop->insert(below);
    TProgram::deskTop->insert(above);
    // The desktop starts on row 1 of the screen.
    TEvent inBoth = TEvent::mouseEvent(evMouseDown, TPoint(25, 10));
    TEvent inBelowOnly = TEvent::mouseEvent(evMouseDown, TPoint(12, 7));
    app->handleEvent(inBoth);
    app->handleEvent(inBelowOnly);
    EXPECT_EQ(journal, (std::vector<std::string>{"above mouse", "below mouse"}));
}

TEST_F(CoreTest, ExecViewRunsUntilEndModalAndRestoresTheFocus) {
    auto* w1 = new TWindow(TRect(0, 0, 30, 10), "one", wnNoNumber);
    TProgram::deskTop->insert(w1);
    ASSERT_EQ(TProgram::deskTop->current, w1);
    auto* modal = new TWindow(TRect(5, 5, 40, 15), "modal", wnNoNumber);
    hb->check([&] {
        EXPECT_EQ(TProgram::deskTop->current, modal);
        EXPECT_TRUE(modal->state & sfModal);
        EXPECT_NE(hb->find(" modal "), TPoint(-1, -1));
    });
    hb->post(TEvent::command(cmYes));
    struct Ender : TView {
        explicit Ender(const TRect& r) : TView(r) { options |= ofPostProcess; }
        void handleEvent(TEvent& e) override {
            if (e.what == evCommand && e.message.command == cmYes) {
                endModal(cmYes);
                clearEvent(e);
            }
        }
    };
    modal->insert(new Ender(TRect(1, 1, 2, 2)));
    ushort result = TProgram::deskTop->execView(modal);
    EXPECT_EQ(result, cmYes);
    EXPECT_EQ(modal->owner, nullptr);
    EXPECT_FALSE(modal->state & sfModal);
    EXPECT_EQ(TProgram::deskTop->current, w1);
    TObject::destroy(modal);
}

TEST_F(CoreTest, DataIsExchangedWithSubviewsInInsertionOrder) {
    TGroup g(TRect(0, 0, 10, 10));
    auto* a = new Word(TRect(0, 0, 1, 1));
    auto* b = new Word(TRect(0, 1, 1, 2));
    g.insert(a);
    g.insert(new TView(TRect(0, 2, 1, 3))); // no data
    g.insert(b);
    uint16_t rec[2] = {7, 9};
    EXPECT_EQ(g.dataSize(), 4);
    g.setData(rec);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(b->value, 9);
    a->value = 1;
    b->value = 2;
    g.getData(rec);
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(rec[1], 2);
}

TEST_F(CoreTest, ValidAsksEverySubviewAndValidViewRefuses) {
    auto* w = new TWindow(TRect(0, 0, 20, 8), "w", wnNoNumber);
    w->insert(new Refuser(TRect(1, 1, 2, 2)));
    EXPECT_FALSE(w->valid(cmClose));
    EXPECT_TRUE(w->valid(cmQuit));
    EXPECT_EQ(app->validView(w), nullptr); // refused and destroyed
    EXPECT_EQ(app->validView(nullptr), nullptr);
    auto* ok = new TWindow(TRect(0, 0, 20, 8), "ok", wnNoNumber);
    EXPECT_EQ(app->validView(ok), ok);
    TObject::destroy(ok);
}

TEST_F(CoreTest, DesktopPatternWindowFrameAndShadowAreDrawn) {
    auto* w = new TWindow(TRect(10, 2, 40, 8), "Title", wnNoNumber);
    TProgram::deskTop->insert(w);
    hb->check([&] {
        EXPECT_EQ(hb->ch(0, 1), U'░');
        EXPECT_EQ(hb->attr(0, 1), 0x71);
        // The window's top row is on screen row 3 (the desktop starts on 1).
        EXPECT_EQ(hb->ch(10, 3), U'╔');
        EXPECT_EQ(hb->attr(10, 3), 0x1F);
        EXPECT_EQ(hb->text(12, 3, 3), "[■]");
        EXPECT_NE(hb->row(3).find(" Title "), std::string::npos);
        EXPECT_EQ(hb->ch(39, 8), U'┘');
        // Shadow: two columns right, one row down, characters kept.
        EXPECT_EQ(hb->attr(40, 4), 0x08);
        EXPECT_EQ(hb->attr(41, 9), 0x08);
        EXPECT_EQ(hb->ch(41, 9), U'░');
        EXPECT_EQ(hb->attr(12, 9), 0x08);
        EXPECT_EQ(hb->attr(11, 9), 0x71);
        EXPECT_EQ(hb->attr(40, 3), 0x71);
    });
    hb->post(TEvent::command(cmQuit));
    app->run();
}

TEST_F(CoreTest, ChildViewsAreClippedToTheirOwner) {
    auto* w = new TWindow(TRect(0, 0, 10, 5), "", wnNoNumber);
    w->insert(new Probe(TRect(5, 1, 40, 2), "wide"));
    TProgram::deskTop->insert(w);
    hb->check([&] {
        // Inside the window the subview covers even the frame; beyond the
        // window's edge it is cut off.
        EXPECT_EQ(hb->text(5, 2, 5), "xxxxx");
        EXPECT_EQ(hb->ch(10, 2), U'░');
    });
    hb->post(TEvent::command(cmQuit));
    app->run();
}

TEST_F(CoreTest, ClosingTheFrontWindowActivatesTheOneBehind) {
    auto* back = new TWindow(TRect(0, 0, 30, 10), "back", wnNoNumber);
    auto* front = new TWindow(TRect(5, 5, 40, 15), "front", wnNoNumber);
    TProgram::deskTop->insert(back);
    TProgram::deskTop->insert(front);
    EXPECT_TRUE(front->state & sfActive);
    EXPECT_FALSE(back->state & sfActive);
    TEvent close = TEvent::command(cmClose);
    app->handleEvent(close);
    EXPECT_EQ(TProgram::deskTop->current, back);
    EXPECT_TRUE(back->state & sfActive);
}

TEST_F(CoreTest, DraggingTheTitleBarMovesTheWindow) {
    auto* w = new TWindow(TRect(10, 5, 30, 12), "drag", wnNoNumber);
    TProgram::deskTop->insert(w);
    // Press on the title bar (screen row 6), move, let go.
    hb->post(TEvent::mouseEvent(evMouseMove, TPoint(25, 9)));
    hb->post(TEvent::mouseEvent(evMouseUp, TPoint(25, 9), 0));
    TEvent down = TEvent::mouseEvent(evMouseDown, TPoint(20, 6));
    app->handleEvent(down);
    EXPECT_EQ(w->origin, TPoint(15, 8));
}

TEST_F(CoreTest, QuitEndsTheApplicationLoop) {
    hb->post(TEvent::command(cmQuit));
    app->run();
    EXPECT_TRUE(hb->idle());
}

TEST_F(CoreTest, ResizeGrowsTheDesktop) {
    hb->resize(100, 30);
    hb->check([&] {
        EXPECT_EQ(TProgram::deskTop->size, TPoint(100, 28));
        EXPECT_EQ(hb->ch(99, 28), U'░');
    });
    hb->post(TEvent::command(cmQuit));
    app->run();
}

} // namespace
