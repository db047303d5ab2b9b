#include "editor/emergencysave.h"
#include "app/velum.h"
#include <cerrno>
#include <cstdlib>

namespace {
const int maxNumberedNames = 100;

// Where a text may go, best first: beside its file, else (a directory we
// cannot write in) the current directory, else the home directory.
std::vector<std::string> saveNamesFor(const TFileEditor& editor) {
    std::string base = editor.fileName[0] ? baseName(editor.fileName) + ".save" : "velum.save";
    std::vector<std::string> names;
    if (editor.fileName[0])
        names.push_back(std::string(editor.fileName) + ".save");
    names.push_back(currentDirectory() + "/" + base);
    if (const char* home = std::getenv("HOME"); home && *home)
        names.push_back(std::string(home) + "/" + base);
    return names;
}

// Writes the text under the first free name; "" when none could be made.
// A name already taken gets a number: NAME.save.1, NAME.save.2, ...
std::string writeSomewhere(const TFileEditor& editor) {
    for (const std::string& base : saveNamesFor(editor)) {
        for (int i = 0; i < maxNumberedNames; ++i) {
            std::string name = i == 0 ? base : base + "." + std::to_string(i);
            if (editor.writeCopy(name))
                return name;
            if (errno != EEXIST)
                break; // this directory will not take it
        }
    }
    return {};
}
} // namespace

std::vector<std::string> saveModifiedTexts(TGroup* desktop) {
    std::vector<std::string> written;
    if (!desktop)
        return written;
    for (TView* v : desktop->subviews) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || !w->editor->modified || w->editor->isClipboard())
            continue;
        std::string name = writeSomewhere(*w->editor);
        if (!name.empty())
            written.push_back(name);
    }
    return written;
}

void installEmergencySave() {
    TScreen::terminateHook = [] { saveModifiedTexts(TProgram::deskTop); };
}
