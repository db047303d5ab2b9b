// The status line on a headless screen: its look, its keys and clicks, and
// the definition chosen by the help context.
#include "recording_dialog.h"
#include "tv/headless.h"
#include "tv/tv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const ushort cmDecryptIt = 119, cmEncryptIt = 120, cmHidden = 130, cmOther = 140;
const ushort hcOther = 10;

std::vector<ushort> issued;

// Two definitions: the usual items, with one key bound without a text,
// and another line for the help contexts from 10 on.
class StatusApp : public TApplication {
public:
    StatusApp()
        : TProgInit(&StatusApp::initStatusLine, &TProgram::initMenuBar, &TProgram::initDeskTop) {}

    static TStatusLine* initStatusLine(TRect r) {
        r.a.y = r.b.y - 1;
        return new TStatusLine(r, *new TStatusDef(0, hcOther - 1) +
                                      *new TStatusItem("~Alt-X~ Exit", kbAltX, cmQuit) +
                                      *new TStatusItem("~F6~ Decrypt", kbF6, cmDecryptIt) +
                                      *new TStatusItem(nullptr, kbF10, cmHidden) +
                                      *new TStatusItem("~F7~ Encrypt", kbF7, cmEncryptIt) +
                                      *new TStatusDef(hcOther, 0xFFFF) +
                                      *new TStatusItem("~F2~ Other", kbF2, cmOther));
    }

    void handleEvent(TEvent& e) override {
        if (e.what == evCommand && e.message.command != cmQuit)
            issued.push_back(e.message.command);
        TApplication::handleEvent(e);
    }
};

class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        issued.clear();
        hb = THeadlessBackend::install();
        app = new StatusApp;
    }
    void TearDown() override { delete app; }

    void run() {
        hb->key(kbAltX);
        app->run();
        EXPECT_TRUE(hb->idle());
    }
    void mouse(ushort what, TPoint where, uchar buttons = mbLeftButton) {
        hb->post(TEvent::mouseEvent(what, where, buttons));
    }

    THeadlessBackend* hb = nullptr;
    StatusApp* app = nullptr;
};

TEST_F(StatusLineTest, ItemsStandBackToBackOnTheBottomRow) {
    hb->check([&] {
        EXPECT_EQ(hb->row(24), " Alt-X Exit  F6 Decrypt  F7 Encrypt " + std::string(44, ' '));
        struct Cell {
            int x;
            uchar attr;
        };
        for (Cell c : {Cell{0, 0x70},
                       {1, 0x74},
                       {5, 0x74},
                       {6, 0x70},
                       {7, 0x70},
                       {11, 0x70},
                       {12, 0x70},
                       {13, 0x74},
                       {14, 0x74},
                       {15, 0x70},
                       {25, 0x74},
                       {79, 0x70}})
            EXPECT_EQ(hb->attr(c.x, 24), c.attr) << "column " << c.x;
    });
    run();
}

TEST_F(StatusLineTest, KeysIssueTheirCommandsAlsoWithoutAText) {
    hb->key(kbF7);
    hb->key(kbF6);
    hb->key(kbF10);
    hb->key(kbF2); // bound only in the other definition
    run();
    EXPECT_EQ(issued, (std::vector<ushort>{cmEncryptIt, cmDecryptIt, cmHidden}));
}

TEST_F(StatusLineTest, AClickOnAnItemIssuesItsCommand) {
    hb->click({30, 24});
    hb->click({12, 24});
    // Beyond the last item, and on the row above, nothing.
    hb->click({60, 24});
    hb->click({30, 23});
    run();
    EXPECT_EQ(issued, (std::vector<ushort>{cmEncryptIt, cmDecryptIt}));
}

TEST_F(StatusLineTest, ThePressedItemIsHighlightedAndOnlyTheReleaseCounts) {
    mouse(evMouseDown, {2, 24});
    hb->check([&] {
        EXPECT_EQ(hb->attr(0, 24), 0x20);
        EXPECT_EQ(hb->attr(1, 24), 0x24);
        EXPECT_EQ(hb->attr(7, 24), 0x20);
        EXPECT_EQ(hb->attr(13, 24), 0x74);
    });
    mouse(evMouseMove, {14, 24});
    hb->check([&] {
        EXPECT_EQ(hb->attr(1, 24), 0x74);
        EXPECT_EQ(hb->attr(13, 24), 0x24);
    });
    mouse(evMouseUp, {14, 24}, 0);
    hb->check([&] { EXPECT_EQ(hb->attr(13, 24), 0x74); });
    // Pressed on an item, released away from it: no command.
    mouse(evMouseDown, {26, 24});
    mouse(evMouseMove, {40, 10});
    hb->check([&] { EXPECT_EQ(hb->attr(25, 24), 0x74); });
    mouse(evMouseUp, {40, 10}, 0);
    run();
    EXPECT_EQ(issued, std::vector<ushort>{cmDecryptIt});
}

TEST_F(StatusLineTest, ItsKeysReachAModalDialogAsCommands) {
    auto* d = new RecordingDialog;
    hb->key(kbF6);
    hb->click({30, 24});
    hb->key(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);
    EXPECT_EQ(d->seen, (std::vector<ushort>{cmDecryptIt, cmEncryptIt, cmCancel}));
    TObject::destroy(d);
    run();
    EXPECT_TRUE(issued.empty());
}

TEST_F(StatusLineTest, TheHelpContextChoosesTheDefinition) {
    auto* w = new TWindow(TRect(10, 3, 40, 12), "Other", wnNoNumber);
    w->helpCtx = hcOther;
    TProgram::deskTop->insert(w);
    TProgram::statusLine->update();
    hb->check([&] {
        EXPECT_EQ(hb->row(24), " F2 Other " + std::string(70, ' '));
        EXPECT_EQ(hb->attr(1, 24), 0x74);
    });
    hb->key(kbF2);
    hb->key(kbF6);
    hb->click({3, 24});
    hb->check([&] {
        TObject::destroy(w);
        TProgram::statusLine->update();
    });
    // Something to wait for, so that the screen is shown again.
    hb->key(kbCtrlB);
    hb->check([&] { EXPECT_EQ(hb->text(0, 24, 12), " Alt-X Exit "); });
    hb->key(kbF6);
    run();
    EXPECT_EQ(issued, (std::vector<ushort>{cmOther, cmOther, cmDecryptIt}));
}

} // namespace
