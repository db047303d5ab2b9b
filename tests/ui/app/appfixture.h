#ifndef TESTS_UI_APP_APPFIXTURE_H
#define TESTS_UI_APP_APPFIXTURE_H

#include "app/velum.h"
#include "tv/headless.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

// Starts the real application on a headless screen in a directory of its
// own that holds a settings file, so start-up shows only the about box.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velum-app-XXXXXX";
        dir = mkdtemp(tmpl);
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::ofstream("SCONFIG.CFG", std::ios::binary) << "/nonexistent/pgp\r\n"
                                                       << dir << "\r\n"
                                                       << dir << "\r\n"
                                                       << "alice\r\n";
        hb = THeadlessBackend::install();
    }
    void TearDown() override {
        app.reset();
        std::filesystem::current_path(oldDir);
        std::filesystem::remove_all(dir);
    }
    // Makes the application; the about box is closed with Esc first.
    void start() {
        hb->key(kbEsc);
        app = std::make_unique<TMyApp>();
    }
    std::string dir;
    std::filesystem::path oldDir;
    THeadlessBackend* hb = nullptr;
    std::unique_ptr<TMyApp> app;
};

#endif
