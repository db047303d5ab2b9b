// Dialogs with buttons, labels and static texts: focus, the ways a dialog
// ends, the default button, hot keys and their precedence, the mouse, data
// exchange and the look.
#include "controls_fixture.h"
#include <cstring>
#include <functional>

namespace {

TSItem* items(std::initializer_list<const char*> texts) {
    TSItem* list = nullptr;
    for (auto it = std::rbegin(texts); it != std::rend(texts); ++it)
        list = new TSItem(*it, list);
    return list;
}

TEST_F(ControlsTest, FocusStartsOnTheFirstControlAndTabWrapsBothWays) {
    TDialog* d = dialog(TRect(10, 2, 60, 16));
    auto* input = new TInputLine(TRect(2, 3, 30, 4), 128);
    auto* boxes = new TCheckBoxes(TRect(2, 5, 30, 7), items({"~O~ne", "~T~wo"}));
    auto* ok = new TButton(TRect(2, 10, 12, 12), "O~K~", cmOK, bfDefault);
    auto* cancel = new TButton(TRect(14, 10, 24, 12), "Cancel", cmCancel, bfNormal);
    d->insert(new TStaticText(TRect(2, 1, 20, 2), "Hello"));
    d->insert(new TLabel(TRect(2, 2, 20, 3), "~N~ame", input));
    d->insert(input);
    d->insert(boxes);
    d->insert(ok);
    d->insert(cancel);

    std::vector<TView*> seen;
    auto record = [&] { seen.push_back(d->current); };
    hb->check(record);
    for (ushort k : {kbTab, kbTab, kbTab, kbTab, kbShiftTab, kbShiftTab}) {
        hb->key(k);
        hb->check(record);
    }
    hb->key(kbEsc);
    EXPECT_EQ(run(d), cmCancel);
    EXPECT_EQ(seen, (std::vector<TView*>{input, boxes, ok, cancel, input, cancel, ok}));
}

struct Ending {
    const char* name;
    std::function<void(THeadlessBackend*, TDialog*)> script;
    ushort result;
};

TEST_F(ControlsTest, ADialogEndsOnItsFourCommandsEscAndTheCloseIcon) {
    const std::vector<Ending> endings = {
        {"Esc", [](THeadlessBackend* hb, TDialog*) { hb->key(kbEsc); }, cmCancel},
        {"cmOK", [](THeadlessBackend* hb, TDialog*) { hb->post(TEvent::command(cmOK)); }, cmOK},
        {"cmYes", [](THeadlessBackend* hb, TDialog*) { hb->post(TEvent::command(cmYes)); }, cmYes},
        {"cmNo", [](THeadlessBackend* hb, TDialog*) { hb->post(TEvent::command(cmNo)); }, cmNo},
        {"close icon",
         [](THeadlessBackend* hb, TDialog* d) { hb->click(screenPos(d, d, TPoint(3, 0))); },
         cmCancel},
        {"another command first",
         [](THeadlessBackend* hb, TDialog* d) {
             hb->post(TEvent::command(cmSave));
             hb->post(TEvent::command(100));
             hb->check([d] { EXPECT_TRUE(d->state & sfModal); });
             hb->post(TEvent::command(cmYes));
         },
         cmYes},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        TDialog* d = dialog(TRect(10, 2, 50, 12));
        d->insert(new TButton(TRect(2, 6, 12, 8), "O~K~", cmOK, bfDefault));
        e.script(hb, d);
        EXPECT_EQ(run(d), e.result);
        EXPECT_TRUE(hb->idle());
    }
}

TEST_F(ControlsTest, ADialogHasACloseIconButNoZoomIconAndCancelIsAlwaysValid) {
    struct Refuser : TView {
        using TView::TView;
        Boolean valid(ushort) override { return False; }
    };
    TDialog* d = dialog(TRect(10, 2, 50, 12), "Title");
    d->insert(new Refuser(TRect(1, 1, 2, 2)));
    EXPECT_EQ(d->flags, wfMove | wfClose);
    EXPECT_EQ(d->windowPalette(), wpGrayWindow);
    EXPECT_TRUE(d->valid(cmCancel));
    EXPECT_FALSE(d->valid(cmOK));
    hb->check([&] {
        const TPoint p = screenPos(d, d);
        EXPECT_EQ(hb->text(p.x, p.y, 6), "╔═[■]═");
        EXPECT_EQ(hb->attr(p.x + 3, p.y), 0x7A);
        EXPECT_EQ(hb->attr(p.x + 2, p.y), 0x7F);
        EXPECT_EQ(hb->attr(p.x + 4, p.y), 0x7F);
        EXPECT_EQ(hb->text(p.x + 35, p.y, 5), "════╗");
        EXPECT_NE(hb->row(p.y).find(" Title "), std::string::npos);
    });
    hb->key(kbEsc);
    EXPECT_EQ(run(d), cmCancel);
}

// A dialog like the program's operation dialogs: a text field, a normal
// button and the default button.
class DefaultButtonTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        d = dialog(TRect(10, 2, 60, 14));
        input = new TInputLine(TRect(2, 2, 30, 3), 128);
        yes = new TButton(TRect(2, 8, 12, 10), "~Y~es", cmYes, bfNormal);
        ok = new TButton(TRect(14, 8, 24, 10), "O~K~", cmOK, bfDefault);
        d->insert(input);
        d->insert(yes);
        d->insert(ok);
    }
    TDialog* d = nullptr;
    TInputLine* input = nullptr;
    TButton* yes = nullptr;
    TButton* ok = nullptr;
};

TEST_F(DefaultButtonTest, EnterPressesTheDefaultButtonWhileAnInputLineHasTheFocus) {
    hb->check([&] {
        EXPECT_EQ(attrOf(d, ok, 1), 0x2B);
        EXPECT_EQ(attrOf(d, yes, 1), 0x20);
    });
    hb->key(kbEnter);
    EXPECT_EQ(run(d), cmOK);
}

TEST_F(DefaultButtonTest, AFocusedButtonIsTheDefaultWhileItHasTheFocus) {
    hb->key(kbTab);
    hb->check([&] {
        EXPECT_EQ(d->current, yes);
        EXPECT_TRUE(yes->amDefault);
        EXPECT_FALSE(ok->amDefault);
        EXPECT_EQ(attrOf(d, yes, 1), 0x2F);
        EXPECT_EQ(attrOf(d, ok, 1), 0x20);
    });
    hb->key(kbEnter);
    EXPECT_EQ(run(d), cmYes);
}

TEST_F(DefaultButtonTest, TheDefaultComesBackWhenTheFocusLeavesTheButton) {
    hb->key(kbTab);
    hb->key(kbShiftTab);
    hb->check([&] {
        EXPECT_FALSE(yes->amDefault);
        EXPECT_TRUE(ok->amDefault);
        EXPECT_EQ(attrOf(d, ok, 1), 0x2B);
    });
    hb->key(kbEnter);
    EXPECT_EQ(run(d), cmOK);
}

TEST_F(DefaultButtonTest, SpacePressesTheFocusedButtonOnly) {
    hb->type(" ");
    hb->check([&] { EXPECT_STREQ(input->data, " "); });
    hb->key(kbTab);
    hb->type(" ");
    EXPECT_EQ(run(d), cmYes);
}

TEST_F(DefaultButtonTest, AButtonIsDrawnWithItsShadowAndItsHotLetter) {
    hb->check([&] {
        EXPECT_EQ(rowOf(d, ok, 0), "    OK   ▄");
        EXPECT_EQ(rowOf(d, ok, 1), "  ▀▀▀▀▀▀▀▀");
        EXPECT_EQ(attrOf(d, ok, 0), 0x70);
        EXPECT_EQ(attrOf(d, ok, 9), 0x70);
        EXPECT_EQ(attrOf(d, ok, 2, 1), 0x70);
        EXPECT_EQ(attrOf(d, ok, 4), 0x2B);  // O
        EXPECT_EQ(attrOf(d, ok, 5), 0x2E);  // K, the hot letter
        EXPECT_EQ(attrOf(d, yes, 3), 0x2E); // Y
        EXPECT_EQ(attrOf(d, yes, 4), 0x20);
    });
    hb->key(kbEsc);
    run(d);
}

TEST_F(DefaultButtonTest, AButtonHeldDownByTheMouseIsDrawnPressedAndActsOnRelease) {
    const TPoint face = screenPos(d, ok, TPoint(4, 0));
    hb->post(TEvent::mouseEvent(evMouseDown, face));
    hb->check([&] {
        EXPECT_EQ(rowOf(d, ok, 0), "     OK   ");
        EXPECT_EQ(rowOf(d, ok, 1), "          ");
        EXPECT_EQ(attrOf(d, ok, 1), 0x70);
    });
    hb->post(TEvent::mouseEvent(evMouseUp, face, 0));
    EXPECT_EQ(run(d), cmOK);
}

TEST_F(DefaultButtonTest, AClickOnTheShadowOrReleasedOutsideDoesNotPress) {
    hb->click(screenPos(d, ok, TPoint(9, 0))); // the shadow column
    hb->click(screenPos(d, ok, TPoint(5, 1))); // the shadow row
    hb->post(TEvent::mouseEvent(evMouseDown, screenPos(d, ok, TPoint(4, 0))));
    hb->post(TEvent::mouseEvent(evMouseMove, screenPos(d, ok, TPoint(4, 4)), mbLeftButton,
                                meMouseMoved));
    hb->check([&] { EXPECT_EQ(rowOf(d, ok, 0), "    OK   ▄"); });
    hb->post(TEvent::mouseEvent(evMouseUp, screenPos(d, ok, TPoint(4, 4)), 0));
    hb->check([&] { EXPECT_TRUE(d->state & sfModal); });
    hb->click(screenPos(d, yes, TPoint(3, 0)));
    EXPECT_EQ(run(d), cmYes);
}

// Records the broadcasts it hears and ends the dialog on the one it waits
// for.
class BroadcastProbe : public TView {
public:
    BroadcastProbe(const TRect& r, ushort aCommand) : TView(r), command(aCommand) {
        eventMask |= evBroadcast;
    }
    void handleEvent(TEvent& e) override {
        TView::handleEvent(e);
        if (e.what == evBroadcast && e.message.command == command) {
            sender = e.message.infoPtr;
            clearEvent(e);
            endModal(cmOK);
        }
    }
    ushort command;
    void* sender = nullptr;
};

TEST_F(ControlsTest, ButtonFlagsBroadcastLeftJustifyAndDisabledButtonsStayUp) {
    TDialog* d = dialog(TRect(10, 2, 60, 14));
    auto* broadcaster = new TButton(TRect(2, 2, 16, 4), "~B~roadcast", 100, bfBroadcast);
    auto* left = new TButton(TRect(2, 5, 16, 7), "~L~eft", cmYes, bfLeftJust);
    auto* off = new TButton(TRect(2, 8, 16, 10), "~D~isabled", cmNo, bfNormal);
    auto* probe = new BroadcastProbe(TRect(20, 2, 21, 3), 100);
    off->setState(sfDisabled, True);
    d->insert(broadcaster);
    d->insert(left);
    d->insert(off);
    d->insert(probe);
    hb->check([&] {
        EXPECT_EQ(rowOf(d, left, 0), "  Left       ▄");
        EXPECT_EQ(attrOf(d, off, 1), 0x78);
        EXPECT_EQ(attrOf(d, off, 4), 0x78);
    });
    hb->key(kbAltD); // a disabled button ignores its hot key
    hb->key(kbTab);
    hb->key(kbTab);
    hb->check([&] { EXPECT_EQ(d->current, broadcaster) << "Tab passes a disabled button by"; });
    hb->key(kbAltB);
    EXPECT_EQ(run(d), cmOK);
    EXPECT_EQ(probe->sender, broadcaster);
}

// The key ring dialog's case: a radio item and a button share a letter.
class SharedHotKeyTest : public ControlsTest {
protected:
    void make(bool buttonLast) {
        d = dialog(TRect(5, 2, 65, 16));
        input = new TInputLine(TRect(2, 2, 40, 3), 128);
        radio = new TRadioButtons(TRect(2, 4, 45, 6),
                                  items({"View ~K~ey Ring", "View All ~C~ertifying Signatures"}));
        ok = new TButton(TRect(2, 10, 12, 12), "O~K~", cmOK, bfDefault);
        cancel = new TButton(TRect(14, 10, 24, 12), "~C~ancel", cmNo, bfNormal);
        d->insert(input);
        if (buttonLast) {
            d->insert(radio);
            d->insert(ok);
            d->insert(cancel);
        } else {
            d->insert(ok);
            d->insert(cancel);
            d->insert(radio);
        }
    }
    TDialog* d = nullptr;
    TInputLine* input = nullptr;
    TRadioButtons* radio = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
};

TEST_F(SharedHotKeyTest, AltLetterGoesToTheControlInsertedLater) {
    make(true);
    hb->key(kbAltC);
    EXPECT_EQ(run(d), cmNo);
    EXPECT_EQ(radio->value, 0);

    make(false);
    hb->key(kbAltC);
    hb->check([&] {
        EXPECT_EQ(radio->value, 1);
        EXPECT_EQ(d->current, radio);
    });
    hb->key(kbEsc);
    EXPECT_EQ(run(d), cmCancel);
}

TEST_F(SharedHotKeyTest, APlainLetterIsTextInAnInputLineAndAHotKeyAfterIt) {
    make(true);
    hb->type("c");
    hb->check([&] { EXPECT_STREQ(input->data, "c"); });
    hb->key(kbTab); // to the radio buttons: a plain letter picks their item
    hb->type("c");
    hb->check([&] { EXPECT_EQ(radio->value, 1); });
    hb->type("k");
    hb->check([&] { EXPECT_EQ(radio->value, 0); });
    hb->key(kbTab); // to OK: the letter goes round to post-process
    hb->type("C");
    EXPECT_EQ(run(d), cmNo);
    EXPECT_EQ(radio->value, 0);
}

TEST_F(ControlsTest, ALabelLightsWithItsControlAndItsHotKeysFocusIt) {
    TDialog* d = dialog(TRect(10, 2, 60, 16));
    auto* first = new TInputLine(TRect(2, 2, 30, 3), 32);
    auto* second = new TInputLine(TRect(12, 4, 30, 5), 32);
    auto* label = new TLabel(TRect(2, 4, 11, 5), "~N~ame", second);
    auto* ok = new TButton(TRect(2, 8, 12, 10), "O~K~", cmOK, bfDefault);
    d->insert(first);
    d->insert(label);
    d->insert(second);
    d->insert(ok);

    hb->check([&] {
        EXPECT_EQ(rowOf(d, label), " Name    ");
        EXPECT_EQ(attrOf(d, label, 1), 0x7E);
        EXPECT_EQ(attrOf(d, label, 2), 0x70);
    });
    hb->type("n"); // text for the focused line, not the label's letter
    hb->check([&] {
        EXPECT_STREQ(first->data, "n");
        EXPECT_EQ(d->current, first);
    });
    hb->key(kbAltN);
    hb->check([&] {
        EXPECT_EQ(d->current, second);
        EXPECT_TRUE(label->light);
        EXPECT_EQ(attrOf(d, label, 2), 0x7F);
        EXPECT_EQ(attrOf(d, label, 1), 0x7E);
    });
    hb->key(kbTab); // to OK
    hb->check([&] {
        EXPECT_FALSE(label->light);
        EXPECT_EQ(attrOf(d, label, 2), 0x70);
    });
    hb->type("n"); // nobody takes it: the label's letter in post-process
    hb->check([&] { EXPECT_EQ(d->current, second); });
    hb->key(kbShiftTab);
    hb->check([&] { EXPECT_EQ(d->current, first); });
    hb->click(screenPos(d, label, TPoint(3, 0)));
    hb->check([&] { EXPECT_EQ(d->current, second); });
    hb->key(kbEsc);
    EXPECT_EQ(run(d), cmCancel);
}

TEST_F(ControlsTest, ALabelIsLitWhenItsControlHasTheFocusAsTheDialogOpens) {
    TDialog* d = dialog(TRect(10, 2, 50, 10));
    auto* input = new TMaskedInputLine(TRect(2, 3, 38, 4), 128);
    auto* label = new TLabel(TRect(1, 2, 29, 3), "~P~lease enter Password", input);
    d->insert(input);
    d->insert(label);
    hb->check([&] {
        EXPECT_TRUE(label->light);
        EXPECT_EQ(attrOf(d, label, 2), 0x7F);
        EXPECT_EQ(attrOf(d, label, 1), 0x7E);
    });
    hb->key(kbEsc);
    EXPECT_EQ(run(d), cmCancel);
}

// The record of a dialog follows its controls in insertion order.
struct Record {
    char name[128];
    ushort options;
    ushort mode;
    char secret[64];
};

TEST_F(ControlsTest, DataIsExchangedWithARecordInInsertionOrder) {
    TDialog* d = dialog(TRect(5, 2, 65, 18));
    auto* name = new TInputLine(TRect(2, 2, 40, 3), 128);
    auto* options = new TCheckBoxes(TRect(2, 4, 30, 7), items({"~A~", "~B~", "~C~"}));
    auto* mode = new TRadioButtons(TRect(32, 4, 50, 7), items({"~X~", "~Y~", "~Z~"}));
    auto* secret = new TMaskedInputLine(TRect(2, 8, 40, 9), 64);
    d->insert(new TLabel(TRect(2, 1, 20, 2), "~N~ame", name));
    d->insert(name);
    d->insert(options);
    d->insert(mode);
    d->insert(secret);
    d->insert(new TButton(TRect(2, 12, 12, 14), "O~K~", cmOK, bfDefault));
    ASSERT_EQ(d->dataSize(), sizeof(Record));

    Record in{};
    std::strcpy(in.name, "Alice <alice@example.org>");
    in.options = 0x0005;
    in.mode = 2;
    std::strcpy(in.secret, "pass phrase");
    d->setData(&in);
    EXPECT_STREQ(name->data, in.name);
    EXPECT_EQ(options->value, 0x0005);
    EXPECT_EQ(mode->value, 2);

    hb->type("Bob"); // replaces the selected name
    hb->key(kbTab);
    hb->type(" "); // the first box off
    hb->key(kbTab);
    hb->key(kbUp); // mode 1
    hb->key(kbTab);
    hb->key(kbEnd);
    hb->type("!");
    hb->key(kbEnter);
    ASSERT_EQ(run(d), cmOK);

    Record out;
    std::memset(&out, 0x55, sizeof out);
    d->getData(&out);
    EXPECT_STREQ(out.name, "Bob");
    EXPECT_EQ(out.options, 0x0004);
    EXPECT_EQ(out.mode, 1);
    EXPECT_STREQ(out.secret, "pass phrase!");
}

struct WrapCase {
    const char* text;
    int width;
    std::vector<std::string> lines;
    std::vector<int> indents;
};

// In the fixture: cell widths come from the locale that the application
// sets up.
TEST_F(ControlsTest, StaticTextWrapsAtWordsCutsLongWordsAndCentresMarkedLines) {
    const std::vector<WrapCase> cases = {
        {"Velum V1.0", 32, {"Velum V1.0"}, {0}},
        {"one two three four", 9, {"one two", "three", "four"}, {0, 0, 0}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}, {0, 0, 0}},
        {"first\nsecond", 20, {"first", "second"}, {0, 0}},
        {"\3centred\nleft", 11, {"centred", "left"}, {2, 0}},
        {"  indented", 20, {"  indented"}, {0}},
        {"wrap   here", 6, {"wrap", "here"}, {0, 0}},
        {"日本語の文", 6, {"日本語", "の文"}, {0, 0}},
        {"a\n\nb", 5, {"a", "", "b"}, {0, 0, 0}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        std::vector<int> indents;
        for (const TStaticText::Line& l : TStaticText::wrap(c.text, c.width)) {
            lines.push_back(l.text);
            indents.push_back(l.indent);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(indents, c.indents);
    }
}

TEST_F(ControlsTest, StaticTextIsDrawnWrappedOnTheDialogGrey) {
    TDialog* d = dialog(TRect(10, 2, 50, 12));
    auto* text = new TStaticText(TRect(2, 2, 14, 5), "The quick brown fox jumps");
    d->insert(text);
    hb->check([&] {
        EXPECT_EQ(rowOf(d, text, 0), "The quick   ");
        EXPECT_EQ(rowOf(d, text, 1), "brown fox   ");
        EXPECT_EQ(rowOf(d, text, 2), "jumps       ");
        EXPECT_EQ(attrOf(d, text, 0), 0x70);
        EXPECT_EQ(attrOf(d, text, 11, 2), 0x70);
    });
    hb->key(kbEsc);
    run(d);
}

} // namespace
