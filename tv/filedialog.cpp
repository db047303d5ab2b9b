#include "tv/filedialog.h"
#include "tv/button.h"
#include "tv/editorpaths.h"
#include "tv/fileinfopane.h"
#include "tv/filelist.h"
#include "tv/history.h"
#include "tv/label.h"
#include "tv/msgbox.h"
#include "tv/scrollbar.h"
#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace {
const int dialogWidth = 66, dialogHeight = 19;

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name line's text as a name: taken exactly (a file's name may begin or
// end with a blank), but only blanks count as nothing.
std::string typedName(const char* data) {
    std::string text = data;
    return text.find_first_not_of(' ') == std::string::npos ? std::string() : text;
}

std::string withWildCard(const std::string& dir, const std::string& wildCard) {
    return dir == "/" ? "/" + wildCard : dir + "/" + wildCard;
}
} // namespace

TFileInputLine::TFileInputLine(const TRect& bounds, int aMaxLen) : TInputLine(bounds, aMaxLen) {
    eventMask |= evBroadcast;
}

void TFileInputLine::setText(const std::string& text) {
    size_t n = std::min(text.size(), size_t(maxLen));
    std::memcpy(data, text.data(), n);
    data[n] = 0;
    selectAll(state & sfFocused ? True : False);
    drawView();
}

void TFileInputLine::handleEvent(TEvent& event) {
    TInputLine::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmFileFocused &&
        !(state & sfSelected) && event.message.infoPtr) {
        const auto* rec = static_cast<const TSearchRec*>(event.message.infoPtr);
        setText(rec->isDir ? rec->name + "/" + wildCard : rec->name);
    }
}

TFileDialog::TFileDialog(const char* aWildCard, const char* aTitle, const char* inputName,
                         ushort aOptions, uchar histId)
    : TDialog(TRect(0, 0, dialogWidth, dialogHeight), aTitle),
      wildCard(aWildCard && *aWildCard ? aWildCard : "*.*"), directory(currentDirectory()) {
    options |= ofCentered;

    fileName = new TFileInputLine(TRect(3, 3, 49, 4), PATH_MAX - 1);
    fileName->wildCard = wildCard;
    fileName->setText(wildCard);
    insert(fileName);
    insert(new TLabel(TRect(2, 2, 3 + cstrLen(inputName), 3), inputName, fileName));
    insert(new THistory(TRect(49, 3, 52, 4), fileName, histId));

    TScrollBar* bar = new TScrollBar(TRect(3, 14, 52, 15));
    insert(bar);
    fileList = new TFileList(TRect(3, 6, 52, 14), bar);
    insert(fileList);
    insert(new TLabel(TRect(2, 5, 9, 6), "~F~iles", fileList));

    ushort buttonFlags = bfDefault;
    TRect r(53, 3, 64, 5);
    if (aOptions & fdOpenButton) {
        insert(new TButton(r, "~O~pen", cmFileOpen, buttonFlags));
        buttonFlags = bfNormal;
        r.move(0, 3);
    }
    if (aOptions & fdOKButton) {
        insert(new TButton(r, "O~K~", cmFileOpen, buttonFlags));
        buttonFlags = bfNormal;
        r.move(0, 3);
    }
    insert(new TButton(r, "Cancel", cmCancel, bfNormal));

    infoPane = new TFileInfoPane(TRect(1, 16, dialogWidth - 1, 18));
    insert(infoPane);
    fileName->select();
    if (!(aOptions & fdNoLoadDir))
        readDirectory();
}

bool TFileDialog::readDirectory() {
    infoPane->path = withWildCard(directory, wildCard);
    if (!fileList->readDirectory(directory, wildCard)) {
        messageBox(("Cannot read the directory " + directory + ".").c_str(), mfError | mfOKButton);
        return false;
    }
    infoPane->drawView();
    return true;
}

bool TFileDialog::changeTo(const std::string& dir, const std::string& newWildCard, bool focusList) {
    std::string oldDir = directory, oldWildCard = wildCard;
    directory = dir;
    wildCard = newWildCard;
    fileName->wildCard = wildCard;
    if (!readDirectory()) {
        directory = oldDir;
        wildCard = oldWildCard;
        fileName->wildCard = wildCard;
        infoPane->path = withWildCard(directory, wildCard);
        return false;
    }
    fileName->setText(wildCard);
    if (focusList) {
        fileList->select();
        // The name line follows the list's focused entry from now on.
        if (fileList->range > 0)
            fileList->focusItem(fileList->focused);
    }
    return true;
}

std::string TFileDialog::getFileName() const {
    std::string text = typedName(fileName->data);
    return text.empty() ? directory : fexpand(text, directory);
}

bool TFileDialog::acceptName() {
    std::string text = typedName(fileName->data);
    if (text.empty()) {
        changeTo(directory, wildCard, true);
        return false;
    }
    std::string full = fexpand(text, directory);
    if (isWild(baseName(full))) {
        std::string dir = dirName(full);
        if (!isDirectory(dir)) {
            messageBox(("Invalid directory " + dir + ".").c_str(), mfError | mfOKButton);
            fileName->select();
            return false;
        }
        changeTo(dir, baseName(full), true);
        return false;
    }
    if (isDirectory(full)) {
        changeTo(full, wildCard, true);
        return false;
    }
    if (full.size() + 1 > nameSize) {
        std::string msg = "The name " + full + " is too long: at most " +
                          std::to_string(nameSize - 1) + " characters with its directory.";
        messageBox(msg.c_str(), mfError | mfOKButton);
        fileName->select();
        return false;
    }
    chosen = full;
    fileName->setText(full);
    message(this, evBroadcast, cmRecordHistory, this);
    return true;
}

Boolean TFileDialog::valid(ushort command) {
    if (command == cmFileOpen || command == cmFileReplace)
        return acceptName();
    return TDialog::valid(command);
}

void TFileDialog::handleEvent(TEvent& event) {
    // The history keeps the full names that the dialog accepted, not what
    // was in the name line when a button was pressed.
    if (event.what == evBroadcast && event.message.command == cmRecordHistory &&
        event.message.infoPtr != this) {
        clearEvent(event);
        return;
    }
    TDialog::handleEvent(event);
    if (event.what == evCommand) {
        switch (event.message.command) {
        case cmFileOpen:
        case cmFileReplace:
        case cmFileClear:
            endModal(event.message.command);
            clearEvent(event);
            break;
        }
    } else if (event.what == evBroadcast && event.message.command == cmFileDoubleClicked) {
        endModal(cmFileOpen);
        clearEvent(event);
    }
}

void TFileDialog::getData(void* rec) {
    std::string name = chosen.empty() ? getFileName() : chosen;
    char* out = static_cast<char*>(rec);
    if (name.size() + 1 > nameSize)
        name.clear(); // never a cut name: it would be another file's
    std::memcpy(out, name.c_str(), name.size() + 1);
}

void TFileDialog::setData(void* rec) {
    const char* in = static_cast<const char*>(rec);
    std::string text(in, strnlen(in, nameSize));
    fileName->setText(text);
    if (text.empty())
        return;
    // A wildcard filters the list; a file's name lists its directory.
    std::string full = fexpand(text, directory);
    std::string dir = dirName(full);
    if (isDirectory(dir) && (isWild(text) || dir != directory))
        changeTo(dir, isWild(text) ? baseName(full) : wildCard, false);
    fileName->setText(text);
}
