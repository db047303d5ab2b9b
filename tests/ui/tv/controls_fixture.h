// A headless application with a desktop for running dialogs modally, and
// helpers to reach their controls on the screen.
#ifndef TESTS_UI_TV_CONTROLS_FIXTURE_H
#define TESTS_UI_TV_CONTROLS_FIXTURE_H

#include "tv/headless.h"
#include "tv/tv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hb = THeadlessBackend::install();
        app = new TApplication;
    }
    void TearDown() override {
        for (TDialog* d : dialogs)
            TObject::destroy(d);
        delete app;
    }

    // A dialog that the fixture disposes of.
    TDialog* dialog(const TRect& r, const char* title = "Test") {
        dialogs.push_back(new TDialog(r, title));
        return dialogs.back();
    }
    // Runs d modally on the desktop through the queued script.
    ushort run(TDialog* d) { return TProgram::deskTop->execView(d); }

    // Where a point of d or of one of its controls is on the screen, known
    // before d runs.
    static TPoint screenPos(const TDialog* d, const TView* v, TPoint local = {0, 0}) {
        TPoint p = TProgram::deskTop->origin + d->origin + local;
        if (v != d)
            p += v->origin;
        return p;
    }
    // The cells of a control's row as text.
    std::string rowOf(const TDialog* d, const TView* v, int y = 0) const {
        const TPoint p = screenPos(d, v, {0, y});
        return hb->text(p.x, p.y, v->size.x);
    }
    uchar attrOf(const TDialog* d, const TView* v, int x, int y = 0) const {
        const TPoint p = screenPos(d, v, {x, y});
        return hb->attr(p.x, p.y);
    }

    THeadlessBackend* hb = nullptr;
    TApplication* app = nullptr;
    std::vector<TDialog*> dialogs;
};

#endif
