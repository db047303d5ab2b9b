#include "editor/emergencysave.h"
#include "app/velum.h"

namespace {
const int maxNumberedNames = 100;

std::string saveNameFor(const TFileEditor& editor) {
    if (editor.fileName[0] == 0)
        return currentDirectory() + "/velum.save";
    return std::string(editor.fileName) + ".save";
}

// Writes the text under the first free name; "" when none could be made.
std::string writeBeside(const TFileEditor& editor) {
    std::string base = saveNameFor(editor);
    for (int i = 0; i < maxNumberedNames; ++i) {
        std::string name = i == 0 ? base : base + "." + std::to_string(i);
        if (editor.writeCopy(name))
            return name;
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
        std::string name = writeBeside(*w->editor);
        if (!name.empty())
            written.push_back(name);
    }
    return written;
}

void installEmergencySave() {
    TScreen::terminateHook = [] { saveModifiedTexts(TProgram::deskTop); };
}
