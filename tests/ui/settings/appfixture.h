#ifndef TESTS_UI_SETTINGS_APPFIXTURE_H
#define TESTS_UI_SETTINGS_APPFIXTURE_H

#include "app/velum.h"
#include "pgp/myspawn.h"
#include "tests/unit/platform/tempdir.h"
#include "tv/headless.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The real application on a headless screen, started in a fresh directory.
class AppFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::optional<InDirectory> inDir;
    THeadlessBackend* hb = nullptr;
    std::unique_ptr<TMyApp> app;

    // Starts the application: with `settings` as the bytes of SCONFIG.CFG,
    // or without the file (then the "not found" message is closed too).
    // `backend` replaces the plain headless backend when given.
    void start(const std::optional<std::string>& settings = std::nullopt,
               std::unique_ptr<THeadlessBackend> backend = nullptr) {
        if (settings)
            dir.write("SCONFIG.CFG", *settings);
        inDir.emplace(dir.path());
        setRunningNoticeMilliseconds(0); // the notice's pause is the e2e tests' matter
        if (backend) {
            hb = backend.get();
            TScreen::setBackend(std::move(backend));
        } else {
            hb = THeadlessBackend::install();
        }
        hb->key(kbEnter); // the about box
        if (!settings)
            hb->key(kbEnter); // the message about the missing file
        app = std::make_unique<TMyApp>();
        ASSERT_TRUE(hb->idle()) << "start-up asked for more input than expected";
    }

    void TearDown() override { app.reset(); }

    bool onScreen(const std::string& text) const { return hb->find(text) != TPoint(-1, -1); }

    // Whether a message box shows `text`, which it may have wrapped over
    // several rows: the rows from where its longest first words stand, each
    // up to the box's frame, joined by single blanks.
    bool messageShown(const std::string& text) const {
        TPoint at(-1, -1);
        for (std::size_t end = text.size(); at.y < 0 && end != 0 && end != std::string::npos;
             end = text.rfind(' ', end - 1))
            at = hb->find(text.substr(0, end));
        if (at.y < 0)
            return false;
        std::string joined;
        for (int y = at.y; y < hb->size().y; ++y) {
            std::string row = hb->text(at.x, y, hb->size().x - at.x);
            for (const char* frame : {"\u2551", "\u2502"})
                row = row.substr(0, row.find(frame));
            row.erase(row.find_last_not_of(' ') + 1);
            row.erase(0, row.find_first_not_of(' '));
            if (row.empty())
                break;
            joined += (joined.empty() ? "" : " ") + row;
        }
        return joined == text;
    }
};

#endif
