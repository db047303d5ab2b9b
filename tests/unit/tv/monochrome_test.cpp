#include "tv/terminal.h"
#include <gtest/gtest.h>

// Without colours, what the colours tell apart must still differ.

namespace {

struct Pair {
    const char* what;
    uchar a, b;
};

std::ostream& operator<<(std::ostream& os, const Pair& p) {
    return os << p.what;
}

class MonochromeLooks : public ::testing::TestWithParam<Pair> {};

TEST_P(MonochromeLooks, StayApart) {
    const Pair& p = GetParam();
    EXPECT_FALSE(monochromeLook(p.a) == monochromeLook(p.b))
        << p.what << ": 0x" << std::hex << int(p.a) << " and 0x" << int(p.b) << " look alike";
}

INSTANTIATE_TEST_SUITE_P(ClassicColours, MonochromeLooks,
                         ::testing::Values(Pair{"menu item and its hot letter", 0x70, 0x74},
                                           Pair{"menu item and the selected one", 0x70, 0x20},
                                           Pair{"selected item and its hot letter", 0x20, 0x24},
                                           Pair{"menu item and a disabled one", 0x70, 0x78},
                                           Pair{"button and its hot letter", 0x20, 0x2e},
                                           Pair{"button and the default one", 0x20, 0x2b},
                                           Pair{"default button and the focused one", 0x2b, 0x2f},
                                           Pair{"dialog and a button", 0x70, 0x20},
                                           Pair{"input line and its selected text", 0x1f, 0x2f},
                                           Pair{"dialog and an input line", 0x70, 0x1f},
                                           Pair{"cluster item and its hot letter", 0x30, 0x3e},
                                           Pair{"label and the focused control's label", 0x70,
                                                0x7f},
                                           Pair{"editor text and its selection", 0x1e, 0x71},
                                           Pair{"desktop and a shadow", 0x71, 0x08}));

TEST(MonochromeLook, PlainTextIsPlainAndLightBackgroundsAreReversed) {
    EXPECT_TRUE(monochromeLook(0x07) == TMonoLook{});
    TMonoLook bar = monochromeLook(0x70);
    EXPECT_TRUE(bar.reverse);
    EXPECT_FALSE(bar.bold);
    EXPECT_TRUE(monochromeLook(0x08).dim);
}

} // namespace
