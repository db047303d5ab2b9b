#ifndef TESTS_UI_EDITOR_EDITORFIXTURE_H
#define TESTS_UI_EDITOR_EDITORFIXTURE_H

#include "app/velum.h"
#include "tests/unit/platform/tempdir.h"
#include "tv/headless.h"

#include <cstdarg>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The questions the editor asked, and the answers the test gives.
struct DialogScript {
    struct Call {
        int code;
        std::string name;
    };
    std::vector<Call> calls;
    std::deque<ushort> answers;
    // For code 6: the name written into the editor's buffer.
    std::deque<std::string> saveAsNames;

    static DialogScript*& current() {
        static DialogScript* script = nullptr;
        return script;
    }
    static ushort answer(int code, ...) {
        DialogScript* s = current();
        va_list args;
        va_start(args, code);
        std::string name;
        char* buffer = nullptr;
        if (code >= edReadError && code <= edSaveModify) {
            const char* n = va_arg(args, const char*);
            name = n ? n : "";
        } else if (code == edSaveAs) {
            buffer = va_arg(args, char*);
            name = buffer;
        }
        va_end(args);
        s->calls.push_back({code, name});
        ushort result = cmCancel;
        if (code == edSaveAs) {
            if (!s->saveAsNames.empty()) {
                std::string chosen = s->saveAsNames.front();
                s->saveAsNames.pop_front();
                std::snprintf(buffer, PATH_MAX, "%s", chosen.c_str());
                result = cmOK;
            }
        } else if (!s->answers.empty()) {
            result = s->answers.front();
            s->answers.pop_front();
        }
        return result;
    }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Call& c : calls)
            out.push_back(c.code);
        return out;
    }
};

// The real application on a headless screen, started in a fresh directory
// (without a settings file: its message is closed at start-up).
class EditorAppTest : public ::testing::Test {
protected:
    TempDir dir;
    std::optional<InDirectory> inDir;
    THeadlessBackend* hb = nullptr;
    std::unique_ptr<TMyApp> app;
    DialogScript script;

    void start() {
        inDir.emplace(dir.path());
        hb = THeadlessBackend::install();
        hb->key(kbEnter); // the about box
        hb->key(kbEnter); // the message about the missing settings file
        app = std::make_unique<TMyApp>();
        ASSERT_TRUE(hb->idle()) << "start-up asked for more input than expected";
    }
    // Answers the editor's questions from the script instead of boxes.
    void scriptDialogs() {
        DialogScript::current() = &script;
        TEditor::editorDialog = &DialogScript::answer;
    }
    void TearDown() override {
        app.reset();
        TEditor::editorDialog = &TEditor::defEditorDialog;
        DialogScript::current() = nullptr;
    }
    // Runs the queued script; the program must end with Alt-X, answered
    // by `afterQuit` (keys for the questions asked on quitting).
    void runToQuit() {
        hb->key(kbAltX);
        app->run();
    }
    void run() { app->run(); }

    bool onScreen(const std::string& text) const { return hb->find(text) != TPoint(-1, -1); }
    // The screen's words, frames and the desktop's pattern left out, so that
    // a text wrapped in a message box can be found whole.
    std::string words() const {
        std::string all;
        for (int y = 0; y < 25; ++y) {
            std::string row = hb->row(y);
            for (const char* junk :
                 {"░", "║", "╔", "╗", "╚", "╝", "═", "─", "│", "▄", "▀", "▒", "▲", "▼"}) {
                for (size_t p; (p = row.find(junk)) != std::string::npos;)
                    row.replace(p, std::strlen(junk), " ");
            }
            all += " " + row;
        }
        std::string out;
        for (char c : all)
            if (c != ' ' || (!out.empty() && out.back() != ' '))
                out += c;
        return out;
    }
    bool says(const std::string& text) const { return words().find(text) != std::string::npos; }
    // The editor windows on the desktop, the front one first.
    std::vector<TEditWindow*> editWindows() const {
        std::vector<TEditWindow*> out;
        auto& views = TProgram::deskTop->subviews;
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (auto* w = dynamic_cast<TEditWindow*>(*it))
                out.push_back(w);
        return out;
    }
    TEditWindow* front() const { return dynamic_cast<TEditWindow*>(TProgram::deskTop->current); }
    // Text rows 2.. of the desktop area show the editor's lines.
    std::string line(int row) const { return hb->text(1, 2 + row, 78); }
};

inline std::string rstrip(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

#endif
