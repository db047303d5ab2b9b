// Check boxes and radio buttons: the 16-bit words, arrows, space, hot keys,
// the mouse, the column layout and the look.
#include "controls_fixture.h"

namespace {

TSItem* fiveItems() {
    return new TSItem(
        "~A~lpha",
        new TSItem("~B~eta",
                   new TSItem("~G~amma", new TSItem("~D~elta", new TSItem("~E~psilon", nullptr)))));
}

// Five items two rows high: three columns.
class ClusterTest : public ControlsTest {
protected:
    template <class Cluster> Cluster* make() {
        d = dialog(TRect(5, 2, 60, 14));
        auto* c = new Cluster(TRect(2, 2, 40, 4), fiveItems());
        cluster = c;
        ok = new TButton(TRect(2, 7, 12, 9), "O~K~", cmOK, bfDefault);
        d->insert(c);
        d->insert(ok);
        return c;
    }
    ushort finish() {
        hb->key(kbEsc);
        EXPECT_EQ(run(d), cmCancel);
        ushort word = 0xFFFF;
        cluster->getData(&word);
        return word;
    }
    TPoint item(int col, int row) const { return screenPos(d, cluster, TPoint(col, row)); }

    TDialog* d = nullptr;
    TCluster* cluster = nullptr;
    TButton* ok = nullptr;
};

TEST_F(ClusterTest, ItemsAreLaidOutInColumnsAsHighAsTheView) {
    make<TCheckBoxes>();
    EXPECT_EQ(cluster->dataSize(), 2);
    hb->check([&] {
        EXPECT_EQ(rowOf(d, cluster, 0), " [ ] Alpha  [ ] Gamma  [ ] Epsilon    ");
        EXPECT_EQ(rowOf(d, cluster, 1), " [ ] Beta   [ ] Delta                 ");
        // The focused item's row, the others, the hot letters.
        EXPECT_EQ(attrOf(d, cluster, 0, 0), 0x3F);
        EXPECT_EQ(attrOf(d, cluster, 9, 0), 0x3F);
        EXPECT_EQ(attrOf(d, cluster, 5, 0), 0x3E);
        EXPECT_EQ(attrOf(d, cluster, 0, 1), 0x30);
        EXPECT_EQ(attrOf(d, cluster, 5, 1), 0x3E);
        EXPECT_EQ(attrOf(d, cluster, 12, 0), 0x30);
        EXPECT_EQ(attrOf(d, cluster, 16, 0), 0x3E);
        EXPECT_EQ(hb->cursorPos(), item(2, 0));
    });
    hb->key(kbRight);
    hb->key(kbDown);
    hb->check([&] {
        EXPECT_EQ(cluster->sel, 3);
        EXPECT_EQ(hb->cursorPos(), item(13, 1));
        EXPECT_EQ(attrOf(d, cluster, 12, 1), 0x3F);
        EXPECT_EQ(attrOf(d, cluster, 1, 0), 0x30);
    });
    hb->key(kbTab);
    hb->check([&] { EXPECT_EQ(attrOf(d, cluster, 12, 1), 0x30); });
    EXPECT_EQ(finish(), 0);
}

struct MoveCase {
    const char* name;
    std::vector<ushort> keys;
    int sel;
};

TEST_F(ClusterTest, ArrowsMoveBetweenItemsAndWrap) {
    const std::vector<MoveCase> cases = {
        {"down", {kbDown}, 1},
        {"up from the first to the last", {kbUp}, 4},
        {"down from the last to the first", {kbUp, kbDown}, 0},
        {"right a column", {kbRight}, 2},
        {"right past the last column to the next row", {kbRight, kbRight, kbRight}, 1},
        {"left from the first to the last", {kbLeft}, 4},
        {"left a column", {kbRight, kbDown, kbLeft}, 1},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        make<TCheckBoxes>();
        for (ushort key : c.keys)
            hb->key(key);
        hb->check([&] { EXPECT_EQ(cluster->sel, c.sel); });
        EXPECT_EQ(finish(), 0) << "moving never toggles";
    }
}

TEST_F(ClusterTest, CheckBoxesToggleTheirBitWithSpaceHotKeysAndTheMouse) {
    make<TCheckBoxes>();
    hb->type(" "); // Alpha: bit 0
    hb->check([&] { EXPECT_EQ(rowOf(d, cluster, 0).substr(0, 10), " [X] Alpha"); });
    hb->key(kbDown);
    hb->type(" "); // Beta: bit 1
    hb->type("g"); // the focused cluster takes its plain letters: Gamma
    hb->check([&] {
        EXPECT_EQ(cluster->value, 0x0007);
        EXPECT_EQ(cluster->sel, 2);
    });
    hb->type(" "); // Gamma off again
    hb->key(kbTab);
    hb->key(kbAltE); // from the button: Epsilon, and the focus comes back
    hb->check([&] {
        EXPECT_EQ(d->current, cluster);
        EXPECT_EQ(cluster->sel, 4);
    });
    hb->key(kbTab);
    hb->click(item(19, 1)); // on Delta's text
    hb->check([&] { EXPECT_EQ(d->current, cluster); });
    hb->click(item(30, 1)); // below Epsilon: no item
    EXPECT_EQ(finish(), 0x0001 | 0x0002 | 0x0008 | 0x0010);
}

TEST_F(ClusterTest, SetDataShowsTheMarksOfTheWord) {
    make<TCheckBoxes>();
    ushort word = 0x0014; // Gamma and Epsilon
    cluster->setData(&word);
    hb->check([&] {
        EXPECT_EQ(rowOf(d, cluster, 0), " [ ] Alpha  [X] Gamma  [X] Epsilon    ");
        EXPECT_EQ(rowOf(d, cluster, 1), " [ ] Beta   [ ] Delta                 ");
    });
    EXPECT_EQ(finish(), 0x0014);
}

TEST_F(ClusterTest, RadioButtonsChooseOneIndexAndArrowsChooseAsTheyMove) {
    make<TRadioButtons>();
    hb->check([&] {
        EXPECT_EQ(rowOf(d, cluster, 0), " (•) Alpha  ( ) Gamma  ( ) Epsilon    ");
        EXPECT_EQ(rowOf(d, cluster, 1), " ( ) Beta   ( ) Delta                 ");
    });
    hb->key(kbDown);
    hb->check([&] { EXPECT_EQ(cluster->value, 1); });
    hb->key(kbUp);
    hb->key(kbUp); // wraps to Epsilon
    hb->check([&] {
        EXPECT_EQ(cluster->value, 4);
        EXPECT_EQ(rowOf(d, cluster, 0), " ( ) Alpha  ( ) Gamma  (•) Epsilon    ");
    });
    hb->key(kbTab);
    hb->key(kbAltD);
    hb->check([&] { EXPECT_EQ(cluster->value, 3); });
    hb->type(" "); // choosing the chosen one keeps it
    hb->key(kbTab);
    hb->click(item(3, 1)); // Beta's marker
    EXPECT_EQ(finish(), 1);
}

TEST_F(ClusterTest, RadioButtonsStartMovingFromTheChosenItem) {
    make<TRadioButtons>();
    ushort word = 2;
    cluster->setData(&word);
    hb->check([&] { EXPECT_EQ(hb->cursorPos(), item(13, 0)); });
    hb->key(kbDown);
    EXPECT_EQ(finish(), 3);
}

} // namespace
