#ifndef TESTS_UI_PGP_LAYOUT_H
#define TESTS_UI_PGP_LAYOUT_H

#include "tv/tv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What a dialog must hold, control by control in insertion order (the
// frame aside).
struct Control {
    enum Kind { inputLine, label, checkBoxes, radioButtons, button } kind;
    TRect bounds;
    std::vector<std::string> texts; // label text, items, or button title
    int link = -1;                  // a label's control, as an index here
    ushort command = 0;             // a button's command
    ushort flags = 0;               // a button's flags
};

struct Layout {
    const char* title;
    TRect bounds;
    std::vector<Control> controls;
};

inline Control line(TRect bounds) {
    return {Control::inputLine, bounds, {}};
}
inline Control labelOf(int link, TRect bounds, const char* text) {
    Control c{Control::label, bounds, {text}};
    c.link = link;
    return c;
}
inline Control checks(TRect bounds, std::vector<std::string> items) {
    return {Control::checkBoxes, bounds, std::move(items)};
}
inline Control radios(TRect bounds, std::vector<std::string> items) {
    return {Control::radioButtons, bounds, std::move(items)};
}
inline Control button(TRect bounds, const char* title, ushort command, ushort flags) {
    Control c{Control::button, bounds, {title}};
    c.command = command;
    c.flags = flags;
    return c;
}

// The dialog's views without its frame.
inline std::vector<TView*> controlsOf(TDialog* dialog) {
    std::vector<TView*> views;
    for (TView* v : dialog->subviews)
        if (!dynamic_cast<TFrame*>(v))
            views.push_back(v);
    return views;
}

inline void expectBounds(TView* view, const TRect& r, const std::string& what) {
    const TRect b = view->getBounds();
    EXPECT_TRUE(b.a.x == r.a.x && b.a.y == r.a.y && b.b.x == r.b.x && b.b.y == r.b.y)
        << what << ": bounds (" << b.a.x << ", " << b.a.y << ", " << b.b.x << ", " << b.b.y << ")";
}

inline void expectLayout(TDialog* dialog, const Layout& expected) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, expected.title);
    expectBounds(dialog, expected.bounds, "dialog");
    const std::vector<TView*> views = controlsOf(dialog);
    ASSERT_EQ(views.size(), expected.controls.size()) << expected.title;
    for (size_t i = 0; i < views.size(); ++i) {
        const Control& want = expected.controls[i];
        const std::string what = std::string(expected.title) + " control " + std::to_string(i);
        TView* view = views[i];
        expectBounds(view, want.bounds, what);
        switch (want.kind) {
        case Control::inputLine: {
            auto* input = dynamic_cast<TInputLine*>(view);
            ASSERT_NE(input, nullptr) << what;
            EXPECT_EQ(input->dataSize(), 128) << what;
            break;
        }
        case Control::label: {
            auto* label = dynamic_cast<TLabel*>(view);
            ASSERT_NE(label, nullptr) << what;
            EXPECT_EQ(label->text, want.texts[0]) << what;
            EXPECT_EQ(label->link, views.at(want.link)) << what;
            break;
        }
        case Control::checkBoxes:
        case Control::radioButtons: {
            auto* cluster = dynamic_cast<TCluster*>(view);
            ASSERT_NE(cluster, nullptr) << what;
            if (want.kind == Control::checkBoxes)
                EXPECT_NE(dynamic_cast<TCheckBoxes*>(view), nullptr) << what;
            else
                EXPECT_NE(dynamic_cast<TRadioButtons*>(view), nullptr) << what;
            EXPECT_EQ(cluster->strings, want.texts) << what;
            break;
        }
        case Control::button: {
            auto* b = dynamic_cast<TButton*>(view);
            ASSERT_NE(b, nullptr) << what;
            EXPECT_EQ(b->title, want.texts[0]) << what;
            EXPECT_EQ(b->command, want.command) << what;
            EXPECT_EQ(b->flags, want.flags) << what;
            break;
        }
        }
    }
}

// The views Tab visits, from the one focused on opening: every control but
// the labels, in insertion order, and then round to the first again.
inline void expectTabOrder(TDialog* dialog, const Layout& expected) {
    const std::vector<TView*> views = controlsOf(dialog);
    std::vector<TView*> stops;
    for (size_t i = 0; i < views.size(); ++i)
        if (expected.controls[i].kind != Control::label)
            stops.push_back(views[i]);
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(dialog->current, stops.front()) << expected.title << ": focus on opening";
    for (size_t step = 1; step <= stops.size(); ++step) {
        TEvent tab = TEvent::key(kbTab);
        dialog->handleEvent(tab);
        EXPECT_EQ(dialog->current, stops[step % stops.size()])
            << expected.title << ": after Tab " << step;
    }
}

#endif
