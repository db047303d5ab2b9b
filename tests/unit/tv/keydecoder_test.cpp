#include "tv/keydecoder.h"
#include "tv/keys.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Feeds the bytes in one piece at time 0, lets the Esc wait run out, and
// returns every event.
std::vector<TEvent> decodeAll(TKeyDecoder& decoder, const std::string& bytes, long long time = 0) {
    decoder.feed(bytes, time);
    decoder.flushPending(time + TKeyDecoder::escTimeoutMs);
    std::vector<TEvent> events;
    TEvent e;
    while (decoder.next(e))
        events.push_back(e);
    return events;
}

std::vector<TEvent> decodeAll(const std::string& bytes) {
    TKeyDecoder decoder;
    return decodeAll(decoder, bytes);
}

struct KeyCase {
    const char* name;
    std::string bytes;
    ushort keyCode;
    ushort state;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
    return os << c.name;
}

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, GiveOneKeyWithItsCodeAndState) {
    const KeyCase& c = GetParam();
    std::vector<TEvent> events = decodeAll(c.bytes);
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].what, evKeyDown);
    EXPECT_EQ(events[0].keyDown.keyCode, c.keyCode)
        << c.name << ": got 0x" << std::hex << events[0].keyDown.keyCode;
    EXPECT_EQ(events[0].keyDown.controlKeyState, c.state) << c.name;
}

const ushort none = 0, shift = kbShift, ctrl = kbCtrlShift, alt = kbAltShift;

INSTANTIATE_TEST_SUITE_P(ControlCharacters, KeySequences,
                         ::testing::Values(KeyCase{"CtrlA", "\x01", kbCtrlA, ctrl},
                                           KeyCase{"CtrlZ", "\x1a", kbCtrlZ, ctrl},
                                           KeyCase{"CtrlC", "\x03", kbCtrlC, ctrl},
                                           KeyCase{"Tab", "\t", kbTab, none},
                                           KeyCase{"EnterCR", "\r", kbEnter, none},
                                           KeyCase{"EnterLF", "\n", kbEnter, none},
                                           KeyCase{"BackspaceDel", "\x7f", kbBack, none},
                                           KeyCase{"BackspaceCtrlH", "\x08", kbBack, none},
                                           KeyCase{"EscAlone", "\x1b", kbEsc, none}));

INSTANTIATE_TEST_SUITE_P(AltKeys, KeySequences,
                         ::testing::Values(KeyCase{"EscPrefixF",
                                                   "\x1b"
                                                   "f",
                                                   kbAltF, alt},
                                           KeyCase{"EscPrefixUpperF",
                                                   "\x1b"
                                                   "F",
                                                   kbAltF, alt},
                                           KeyCase{"EscPrefixX", "\x1bx", kbAltX, alt},
                                           KeyCase{"EscPrefixH", "\x1bh", kbAltH, alt},
                                           KeyCase{"EscPrefixDigit",
                                                   "\x1b"
                                                   "1",
                                                   kbAlt1, alt},
                                           KeyCase{"EscPrefixMinus", "\x1b-", kbAltMinus, alt},
                                           KeyCase{"EscPrefixO", "\x1bO", kbAltO, alt},
                                           KeyCase{"EscPrefixBracket", "\x1b[", '[', alt},
                                           KeyCase{"EscPrefixBackspace", "\x1b\x7f", kbBack, alt},
                                           // Meta bytes: a letter with the high bit set.
                                           KeyCase{"MetaLowerX", "\xf8", kbAltX, alt},
                                           KeyCase{"MetaLowerF", "\xe6", kbAltF, alt},
                                           KeyCase{"MetaUpperF", "\xc6", kbAltF, alt},
                                           KeyCase{"MetaDigit", "\xb1", kbAlt1, alt}));

INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeySequences,
    ::testing::Values(
        KeyCase{"F1xterm", "\x1bOP", kbF1, none}, KeyCase{"F2xterm", "\x1bOQ", kbF2, none},
        KeyCase{"F3xterm", "\x1bOR", kbF3, none}, KeyCase{"F4xterm", "\x1bOS", kbF4, none},
        KeyCase{"F1vt220", "\x1b[11~", kbF1, none}, KeyCase{"F4vt220", "\x1b[14~", kbF4, none},
        KeyCase{"F5", "\x1b[15~", kbF5, none}, KeyCase{"F6", "\x1b[17~", kbF6, none},
        KeyCase{"F7", "\x1b[18~", kbF7, none}, KeyCase{"F8", "\x1b[19~", kbF8, none},
        KeyCase{"F9", "\x1b[20~", kbF9, none}, KeyCase{"F10", "\x1b[21~", kbF10, none},
        KeyCase{"F11", "\x1b[23~", kbF11, none}, KeyCase{"F12", "\x1b[24~", kbF12, none},
        KeyCase{"F1linux", "\x1b[[A", kbF1, none}, KeyCase{"F5linux", "\x1b[[E", kbF5, none},
        KeyCase{"F1csi", "\x1b[P", kbF1, none}, KeyCase{"ShiftF1", "\x1b[1;2P", kbShiftF1, shift},
        KeyCase{"ShiftF1ss3", "\x1bO2P", kbShiftF1, shift},
        KeyCase{"CtrlF1", "\x1b[1;5P", kbCtrlF1, ctrl},
        KeyCase{"ShiftF7", "\x1b[18;2~", kbShiftF7, shift},
        KeyCase{"CtrlF10", "\x1b[21;5~", kbCtrlF10, ctrl},
        KeyCase{"AltF1", "\x1b[1;3P", kbAltF1, alt}, KeyCase{"AltF2", "\x1b[1;3Q", 0x6900, alt},
        KeyCase{"AltF3", "\x1b[1;3R", 0x6a00, alt},
        KeyCase{"AltF2vt220", "\x1b[12;3~", kbAltF2, alt},
        KeyCase{"AltF5", "\x1b[15;3~", kbAltF5, alt},
        KeyCase{"AltF10", "\x1b[21;3~", kbAltF10, alt},
        KeyCase{"AltF2rxvt", "\x1b\x1b[12~", kbAltF2, alt},
        KeyCase{"AltF3escPrefix", "\x1b\x1bOR", kbAltF3, alt}));

INSTANTIATE_TEST_SUITE_P(
    CursorKeys, KeySequences,
    ::testing::Values(
        KeyCase{"Up", "\x1b[A", kbUp, none}, KeyCase{"Down", "\x1b[B", kbDown, none},
        KeyCase{"Right", "\x1b[C", kbRight, none}, KeyCase{"Left", "\x1b[D", kbLeft, none},
        KeyCase{"UpApplication", "\x1bOA", kbUp, none},
        KeyCase{"LeftApplication", "\x1bOD", kbLeft, none}, KeyCase{"Home", "\x1b[H", kbHome, none},
        KeyCase{"End", "\x1b[F", kbEnd, none}, KeyCase{"HomeSs3", "\x1bOH", kbHome, none},
        KeyCase{"HomeVt220", "\x1b[1~", kbHome, none}, KeyCase{"EndVt220", "\x1b[4~", kbEnd, none},
        KeyCase{"HomeRxvt", "\x1b[7~", kbHome, none}, KeyCase{"EndRxvt", "\x1b[8~", kbEnd, none},
        KeyCase{"PgUp", "\x1b[5~", kbPgUp, none}, KeyCase{"PgDn", "\x1b[6~", kbPgDn, none},
        KeyCase{"Ins", "\x1b[2~", kbIns, none}, KeyCase{"Del", "\x1b[3~", kbDel, none},
        KeyCase{"ShiftUp", "\x1b[1;2A", kbUp, shift}, KeyCase{"ShiftUpRxvt", "\x1b[a", kbUp, shift},
        KeyCase{"CtrlLeft", "\x1b[1;5D", kbCtrlLeft, ctrl},
        KeyCase{"CtrlRight", "\x1b[1;5C", kbCtrlRight, ctrl},
        KeyCase{"CtrlLeftRxvt", "\x1bOd", kbCtrlLeft, ctrl},
        KeyCase{"CtrlHome", "\x1b[1;5H", kbCtrlHome, ctrl},
        KeyCase{"CtrlEnd", "\x1b[1;5F", kbCtrlEnd, ctrl},
        KeyCase{"CtrlPgUp", "\x1b[5;5~", kbCtrlPgUp, ctrl},
        KeyCase{"CtrlPgDn", "\x1b[6;5~", kbCtrlPgDn, ctrl},
        KeyCase{"AltUp", "\x1b[1;3A", kbUp, alt},
        KeyCase{"CtrlShiftLeft", "\x1b[1;6D", kbCtrlLeft, shift | ctrl},
        KeyCase{"ShiftTab", "\x1b[Z", kbShiftTab, shift}));

INSTANTIATE_TEST_SUITE_P(InsDelWithModifiers, KeySequences,
                         ::testing::Values(KeyCase{"ShiftDel", "\x1b[3;2~", kbShiftDel, shift},
                                           KeyCase{"CtrlDel", "\x1b[3;5~", kbCtrlDel, ctrl},
                                           KeyCase{"ShiftIns", "\x1b[2;2~", kbShiftIns, shift},
                                           KeyCase{"CtrlIns", "\x1b[2;5~", kbCtrlIns, ctrl},
                                           KeyCase{"ShiftDelRxvt", "\x1b[3$", kbShiftDel, shift},
                                           KeyCase{"CtrlDelRxvt", "\x1b[3^", kbCtrlDel, ctrl},
                                           KeyCase{"ShiftInsRxvt", "\x1b[2$", kbShiftIns, shift},
                                           KeyCase{"CtrlInsRxvt", "\x1b[2^", kbCtrlIns, ctrl}));

TEST(KeyDecoder, PrintableCharactersAreTextWithTheirCode) {
    std::vector<TEvent> events = decodeAll("aZ ~");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].keyDown.keyCode, 'a');
    EXPECT_EQ(events[0].keyDown.getText(), "a");
    EXPECT_EQ(events[1].keyDown.charScan.charCode, 'Z');
    EXPECT_EQ(events[2].keyDown.getText(), " ");
    EXPECT_EQ(events[3].keyDown.getText(), "~");
}

TEST(KeyDecoder, Utf8CharactersAreOneEventEachWithNoKeyCode) {
    // é (2 bytes), € (3 bytes), 😀 (4 bytes), and 'é' starting with a byte
    // that is also Meta+F: UTF-8 wins when the continuation follows.
    std::vector<TEvent> events = decodeAll("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc6\x92");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].keyDown.getText(), "\xc3\xa9");
    EXPECT_EQ(events[0].keyDown.keyCode, kbNoKey);
    EXPECT_EQ(events[1].keyDown.getText(), "\xe2\x82\xac");
    EXPECT_EQ(events[2].keyDown.getText(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(events[3].keyDown.getText(), "\xc6\x92");
}

TEST(KeyDecoder, AHighByteNotFollowedByAContinuationIsMeta) {
    // Meta+H, then a plain h: 0xC8 would start a two-byte character.
    std::vector<TEvent> events = decodeAll("\xc8h");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keyDown.keyCode, kbAltH);
    EXPECT_EQ(events[1].keyDown.getText(), "h");
    // Overlong and surrogate forms are not text either.
    events = decodeAll("\xe0\x80\x80");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].keyDown.controlKeyState, kbAltShift);
    events = decodeAll("\xed\xa0\x80");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].keyDown.controlKeyState, kbAltShift);
}

TEST(KeyDecoder, AltWithPunctuationTypesNothing) {
    std::vector<TEvent> events = decodeAll("\x1b.");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyDown.controlKeyState, kbAltShift);
    EXPECT_TRUE(events[0].keyDown.getText().empty());
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeoutThenIsEsc) {
    TKeyDecoder decoder;
    TEvent e;
    decoder.feed("\x1b", 1000);
    EXPECT_FALSE(decoder.next(e));
    EXPECT_TRUE(decoder.hasPending());
    EXPECT_EQ(decoder.pendingSince(), 1000);
    decoder.flushPending(1000 + TKeyDecoder::escTimeoutMs);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.keyCode, kbEsc);
    EXPECT_FALSE(decoder.hasPending());
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
    TKeyDecoder decoder;
    TEvent e;
    decoder.feed("\x1b", 0);
    decoder.feed("[1;", 1);
    EXPECT_FALSE(decoder.next(e));
    decoder.feed("5D", 2);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.keyCode, kbCtrlLeft);
    EXPECT_FALSE(decoder.hasPending());

    decoder.feed("\xe2\x82", 3);
    EXPECT_FALSE(decoder.next(e));
    decoder.feed("\xac", 4);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.getText(), "\xe2\x82\xac");
}

TEST(KeyDecoder, TwoEscapesAndEscBeforeAKeyInLaterReads) {
    std::vector<TEvent> events = decodeAll("\x1b\x1b");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keyDown.keyCode, kbEsc);
    EXPECT_EQ(events[1].keyDown.keyCode, kbEsc);

    // Esc pressed on its own, then Down a moment later.
    TKeyDecoder decoder;
    TEvent e;
    decoder.feed("\x1b", 0);
    decoder.flushPending(TKeyDecoder::escTimeoutMs);
    decoder.feed("\x1b[B", 500);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.keyCode, kbEsc);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.keyCode, kbDown);
}

TEST(KeyDecoder, UnknownSequencesAndReportsAreDropped) {
    // An unknown key, a device-attributes answer, a focus report, noise
    // that never ends, then a key: only the keys come out.
    std::vector<TEvent> events = decodeAll("\x1b[99~\x1b[?64;1;2c\x1b[Ix");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyDown.getText(), "x");

    events = decodeAll("\x1b[" + std::string(40, '1') + "yz");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyDown.getText(), "z");

    // A sequence that grows past any real one is dropped without waiting.
    TKeyDecoder decoder;
    TEvent e;
    decoder.feed("\x1b[" + std::string(40, '1'), 0);
    EXPECT_FALSE(decoder.hasPending());
    decoder.feed("z", 1);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.getText(), "z");

    // A sequence broken off by a control byte: the byte still counts.
    events = decodeAll("\x1b[1;\r");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyDown.keyCode, kbEnter);
}

TEST(KeyDecoder, TerminfoSequencesAreAddedAndWin) {
    TKeyDecoder decoder;
    // Forms that no built-in rule knows, and one that replaces a rule.
    decoder.addSequence("\x1b[3;9~", kbShiftDel, kbShift);
    decoder.addSequence("\x1bZZ", kbCtrlIns, kbCtrlShift);
    decoder.addSequence("\x1b[29~", kbF1, 0);
    decoder.addSequence("\x7f", kbDel, 0); // single bytes are not taken
    std::vector<TEvent> events = decodeAll(decoder, "\x1b[3;9~\x1bZZ\x1b[29~\x7f");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].keyDown.keyCode, kbShiftDel);
    EXPECT_EQ(events[0].keyDown.controlKeyState, kbShift);
    EXPECT_EQ(events[1].keyDown.keyCode, kbCtrlIns);
    EXPECT_EQ(events[2].keyDown.keyCode, kbF1);
    EXPECT_EQ(events[3].keyDown.keyCode, kbBack);

    // A prefix of a table entry waits for the rest.
    TEvent e;
    decoder.feed("\x1bZ", 0);
    EXPECT_FALSE(decoder.next(e));
    decoder.feed("Z", 1);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.keyCode, kbCtrlIns);
}

// --- Mouse ------------------------------------------------------------

struct MouseCase {
    const char* name;
    std::string bytes;
    ushort what;
    TPoint where;
    uchar buttons;
    ushort state;
    uchar wheel;
};

std::ostream& operator<<(std::ostream& os, const MouseCase& c) {
    return os << c.name;
}

class MouseReports : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseReports, GiveOneMouseEvent) {
    const MouseCase& c = GetParam();
    std::vector<TEvent> events = decodeAll(c.bytes);
    ASSERT_EQ(events.size(), 1u);
    const TEvent& e = events[0];
    EXPECT_EQ(e.what, c.what);
    EXPECT_EQ(e.mouse.where.x, c.where.x);
    EXPECT_EQ(e.mouse.where.y, c.where.y);
    EXPECT_EQ(e.mouse.buttons, c.buttons);
    EXPECT_EQ(e.mouse.controlKeyState, c.state);
    EXPECT_EQ(e.mouse.wheel, c.wheel);
}

std::string x10(int code, int x, int y) {
    return std::string("\x1b[M") + char(32 + code) + char(32 + x) + char(32 + y);
}

INSTANTIATE_TEST_SUITE_P(
    SgrAndX10, MouseReports,
    ::testing::Values(
        MouseCase{"LeftPress", "\x1b[<0;10;5M", evMouseDown, {9, 4}, mbLeftButton, 0, 0},
        MouseCase{"RightPress", "\x1b[<2;1;1M", evMouseDown, {0, 0}, mbRightButton, 0, 0},
        MouseCase{"MiddlePress", "\x1b[<1;80;25M", evMouseDown, {79, 24}, mbMiddleButton, 0, 0},
        MouseCase{
            "CtrlLeftPress", "\x1b[<16;3;3M", evMouseDown, {2, 2}, mbLeftButton, kbCtrlShift, 0},
        MouseCase{"ShiftLeftPress", "\x1b[<4;3;3M", evMouseDown, {2, 2}, mbLeftButton, kbShift, 0},
        MouseCase{"Release", "\x1b[<0;10;5m", evMouseUp, {9, 4}, 0, 0, 0},
        MouseCase{"Drag", "\x1b[<32;11;5M", evMouseMove, {10, 4}, mbLeftButton, 0, 0},
        MouseCase{"WheelUp", "\x1b[<64;7;8M", evMouseWheel, {6, 7}, 0, 0, mwUp},
        MouseCase{"WheelDown", "\x1b[<65;7;8M", evMouseWheel, {6, 7}, 0, 0, mwDown},
        MouseCase{"X10Press", x10(0, 10, 5), evMouseDown, {9, 4}, mbLeftButton, 0, 0},
        MouseCase{"X10Release", x10(3, 10, 5), evMouseUp, {9, 4}, 0, 0, 0},
        MouseCase{"X10WheelDown", x10(65, 1, 1), evMouseWheel, {0, 0}, 0, 0, mwDown}));

TEST(KeyDecoder, MouseButtonsHeldAreReportedUntilReleased) {
    std::vector<TEvent> events =
        decodeAll("\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<32;7;5M\x1b[<0;7;5m\x1b[<35;8;5M");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].what, evMouseDown);
    EXPECT_EQ(events[1].what, evMouseMove);
    EXPECT_EQ(events[1].mouse.buttons, mbLeftButton);
    EXPECT_EQ(events[1].mouse.eventFlags, meMouseMoved);
    EXPECT_EQ(events[2].mouse.where.x, 6);
    EXPECT_EQ(events[3].what, evMouseUp);
    // Motion with no button (any-event tracking) carries no buttons.
    EXPECT_EQ(events[4].what, evMouseMove);
    EXPECT_EQ(events[4].mouse.buttons, 0);
}

TEST(KeyDecoder, DoubleClickIsTwoPressesAtOnePlaceInShortTime) {
    struct Step {
        std::string bytes;
        long long time;
        bool doubleClick;
    };
    const Step steps[] = {
        {"\x1b[<0;5;5M\x1b[<0;5;5m", 0, false},    {"\x1b[<0;5;5M\x1b[<0;5;5m", 200, true},
        {"\x1b[<0;5;5M\x1b[<0;5;5m", 350, false},  // a third click starts afresh
        {"\x1b[<0;5;5M\x1b[<0;5;5m", 1000, false}, // too late after the third
        {"\x1b[<0;6;5M\x1b[<0;6;5m", 1100, false}, // another place
        {"\x1b[<2;6;5M\x1b[<2;6;5m", 1200, false}, // another button
    };
    TKeyDecoder decoder;
    for (const Step& step : steps) {
        std::vector<TEvent> events = decodeAll(decoder, step.bytes, step.time);
        ASSERT_EQ(events.size(), 2u);
        ASSERT_EQ(events[0].what, evMouseDown);
        EXPECT_EQ((events[0].mouse.eventFlags & meDoubleClick) != 0, step.doubleClick)
            << "at " << step.time;
    }
}

TEST(KeyDecoder, UnfinishedMouseReportWaitsAndKeysFollowIt) {
    TKeyDecoder decoder;
    TEvent e;
    decoder.feed("\x1b[<0;12", 0);
    EXPECT_FALSE(decoder.next(e));
    decoder.feed(";3Mq", 1);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.what, evMouseDown);
    EXPECT_EQ(e.mouse.where.x, 11);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.getText(), "q");
}

// --- Bracketed paste ---------------------------------------------------------

TEST(KeyDecoder, APasteIsOneEventWithItsBytesAsTheyCame) {
    // Keys before and after; inside, what would be keys elsewhere: line
    // ends, an Esc, an Alt-X, a function key, an "ë" typed.
    const std::string pasted = "line 1\rline 2\n\x1b\x1bx\x1b[21~\xc3\xab";
    std::vector<TEvent> events = decodeAll("a\x1b[200~" + pasted + "\x1b[201~\x1bx");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].keyDown.getText(), "a");
    ASSERT_EQ(events[1].what, evPaste);
    EXPECT_EQ(*events[1].paste.text, pasted);
    EXPECT_EQ(events[2].keyDown.keyCode, kbAltX);
}

TEST(KeyDecoder, APasteSplitAcrossReadsWaitsForItsEndWithoutTheEscTimeout) {
    // Split inside both marks: no piece is taken as keys, and the wait for
    // the rest is not the Esc wait (a slow paste is not cut short).
    const std::vector<std::string> reads = {"\x1b[20", "0~abc\x1b", "[20", "1", "~q"};
    TKeyDecoder decoder;
    TEvent e;
    long long time = 0;
    for (size_t i = 0; i + 1 < reads.size(); ++i) {
        decoder.feed(reads[i], time);
        time += 10 * TKeyDecoder::escTimeoutMs;
        if (i > 0) {
            EXPECT_FALSE(decoder.hasPending()) << "after read " << i;
            decoder.flushPending(time);
        }
        EXPECT_FALSE(decoder.next(e)) << "after read " << i;
    }
    decoder.feed(reads.back(), time);
    ASSERT_TRUE(decoder.next(e));
    ASSERT_EQ(e.what, evPaste);
    EXPECT_EQ(*e.paste.text, "abc");
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.keyDown.getText(), "q");
}

TEST(KeyDecoder, ALargePasteArrivesWholeAndEarlierPastesStayReadable) {
    std::string big;
    for (int i = 0; big.size() < (1u << 20); ++i)
        big += "pasted line " + std::to_string(i) + "\r";
    TKeyDecoder decoder;
    decoder.feed("\x1b[200~first\x1b[201~", 0);
    std::string bytes = "\x1b[200~" + big + "\x1b[201~";
    for (size_t at = 0; at < bytes.size(); at += 4096)
        decoder.feed(std::string_view(bytes).substr(at, 4096), 1);
    TEvent first, second;
    ASSERT_TRUE(decoder.next(first));
    ASSERT_TRUE(decoder.next(second));
    EXPECT_EQ(*first.paste.text, "first");
    EXPECT_EQ(second.paste.text->size(), big.size());
    EXPECT_TRUE(*second.paste.text == big);
}

TEST(KeyDecoder, DiscardForgetsKeysAndAPasteInProgress) {
    TKeyDecoder decoder;
    TEvent e;
    decoder.feed("ab\x1b[200~half a pas", 0);
    decoder.discard();
    EXPECT_FALSE(decoder.next(e));
    decoder.feed("x", 1);
    ASSERT_TRUE(decoder.next(e));
    EXPECT_EQ(e.what, evKeyDown);
    EXPECT_EQ(e.keyDown.getText(), "x");
}

TEST(KeyDecoder, ALostPasteStartLeavesTheEndMarkUnseen) {
    std::vector<TEvent> events = decodeAll("tail\x1b[201~q");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4].keyDown.getText(), "q");
}

} // namespace
