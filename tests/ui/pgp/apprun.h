#ifndef TESTS_UI_PGP_APPRUN_H
#define TESTS_UI_PGP_APPRUN_H

// Runs the real application on the headless screen, in a directory of its
// own whose SCONFIG.CFG names the recording stand-in as PGP, so that every
// PGP run leaves the words PGP would have received in a log.
#include "app/velum.h"
#include "pgp/myspawn.h"
#include "tv/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using Words = std::vector<std::string>;

// The dialog on top of the desktop, or null.
inline TDialog* topDialog() {
    auto& views = TProgram::deskTop->subviews;
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (auto* d = dynamic_cast<TDialog*>(*it))
            return d;
    return nullptr;
}

inline std::string topTitle() {
    TDialog* d = topDialog();
    return d ? d->title : std::string("(no dialog)");
}

class AppRun : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::temp_directory_path() /
               ("velum-pgp-ui-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(home);
        writeSettings("alice");
        setenv("VELUM_STANDIN_LOG", (home / "runs.log").c_str(), 1);
        unsetenv("VELUM_STANDIN_EXIT");
        setRunningNoticeMilliseconds(0); // the notice's pause is the e2e tests' matter
        hb = THeadlessBackend::install();
        hb->key(kbEsc); // the about box at start-up
    }

    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(home);
        unsetenv("VELUM_STANDIN_LOG");
    }

    void writeSettings(const std::string& defaultUserId) {
        std::ofstream out(home / "SCONFIG.CFG", std::ios::binary);
        out << PGP_STANDIN << "\r\n"
            << home.string() << "\r\n"
            << home.string() << "\r\n"
            << defaultUserId << "\r\n";
    }

    void command(ushort cmd) { hb->post(TEvent::command(cmd)); }
    // Types the fields of the open dialog, Tab between them.
    void fill(const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                hb->key(kbTab);
            hb->type(fields[i]);
        }
    }
    void check(std::function<void()> step) { hb->check(std::move(step)); }

    // Quits and runs the whole script.
    void runApp() {
        command(cmQuit);
        TMyApp app;
        app.run();
        EXPECT_TRUE(hb->idle()) << "the script was not used up";
    }

    // The words of every PGP run so far, as the stand-in received them.
    std::vector<Words> runs() const {
        std::vector<Words> all;
        std::ifstream in(home / "runs.log");
        std::string text;
        while (std::getline(in, text)) {
            if (text == "run")
                all.emplace_back();
            else if (text.rfind("arg[", 0) == 0 && !all.empty())
                all.back().push_back(unescape(text));
        }
        return all;
    }

    bool onScreen(const std::string& text) const { return hb->find(text).x >= 0; }

    std::filesystem::path home;
    THeadlessBackend* hb = nullptr;

private:
    // arg[N]=<value>, with \\ for a backslash and \xHH for control bytes.
    static std::string unescape(const std::string& line) {
        const size_t open = line.find('<');
        const size_t close = line.rfind('>');
        std::string raw = line.substr(open + 1, close - open - 1), out;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') {
                out += '\\';
                ++i;
            } else if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
                out += char(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                out += raw[i];
            }
        }
        return out;
    }

    std::filesystem::path previous;
    static inline int serial = 0;
};

#endif
