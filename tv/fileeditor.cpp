#include "tv/fileeditor.h"
#include "platform/safesave.h"
#include "platform/savetemporary.h"
#include "tv/editorpaths.h"
#include "tv/group.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

ushort TFileEditor::editorFlags = efBackupFiles;

namespace {
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// Copies the bytes of one file into a new one, for a backup where the
// file system has no hard links.
bool copyFile(const std::string& from, const std::string& to, mode_t mode) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool ok = out >= 0;
    char block[64 * 1024];
    while (ok) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, std::string_view(block, size_t(n)));
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok && out >= 0)
        ::unlink(to.c_str());
    return ok;
}

// Keeps the old version of path under backup: the same file by a second
// name (a hard link), or a copy of it. Without a backup the save goes on.
void makeBackup(const std::string& path, const std::string& backup, mode_t mode) {
    if (backup == path)
        return;
    ::unlink(backup.c_str());
    if (::link(path.c_str(), backup.c_str()) != 0)
        copyFile(path, backup, mode);
}

} // namespace

TFileEditor::TFileEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                         TIndicator* aIndicator, const char* aFileName)
    : TEditor(bounds, aHScrollBar, aVScrollBar, aIndicator, maxEditorBufSize) {
    fileName[0] = 0;
    if (aFileName && *aFileName) {
        setFileName(fexpand(aFileName));
        if (isValid)
            isValid = loadFile();
        if (isValid)
            offerInterruptedSave();
    }
}

// As a swap file is offered: the newest copy an interrupted save left
// beside the file may be opened in its place. Once answered, every such
// copy goes; the text taken from one is the file's, not yet saved.
void TFileEditor::offerInterruptedSave() {
    const std::vector<std::string> left = interruptedSavesOf(saveTargetOf(fileName));
    if (left.empty())
        return;
    ushort answer = editorDialog(edInterruptedSave, baseName(fileName).c_str());
    if (answer == cmCancel)
        return;
    if (answer == cmYes) {
        if (!loadFrom(left.front().c_str(), true))
            return; // said; the copy stays for another try
        modified = True;
        update(false);
    }
    for (const std::string& copy : left)
        ::unlink(copy.c_str());
}

void TFileEditor::setFileName(const std::string& name) {
    // A name that does not fit is never cut into another file's name.
    if (name.size() >= sizeof fileName) {
        fileName[0] = 0;
        isValid = False;
        editorDialog(edReadError, name.c_str());
        return;
    }
    std::memcpy(fileName, name.c_str(), name.size() + 1);
}

Boolean TFileEditor::loadFile() {
    return loadFrom(fileName, false);
}

Boolean TFileEditor::loadFrom(const char* path, bool copy) {
    // A copy is read only where it was found, never through a link.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (copy ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT && !copy) {
            setText("");
            return True;
        }
        editorDialog(edReadError, path);
        return False;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        editorDialog(edReadError, path);
        return False;
    }
    if (st.st_size > off_t(bufSize)) {
        ::close(fd);
        editorDialog(edOutOfMemory);
        return False;
    }
    // Read one byte more than fits, to notice a file that grew meanwhile.
    std::string text(size_t(bufSize) + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            editorDialog(edReadError, path);
            return False;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > bufSize) {
        editorDialog(edOutOfMemory);
        return False;
    }
    text.resize(got);
    setText(text);
    return True;
}

bool TFileEditor::writeText(int fd) const {
    return writeAll(fd, buffer().firstPart()) && writeAll(fd, buffer().secondPart());
}

// The text is never only half on the disk: it goes into a temporary file
// beside the file, which is synced, then the old version becomes the
// backup by a second name, and the temporary file is renamed over the
// file's name. Until that rename the name holds the old text; after it,
// the new one.
Boolean TFileEditor::saveFile() {
    std::string path = saveTargetOf(fileName);
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists &&
        (S_ISDIR(st.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)) {
        editorDialog(edCreateError, fileName);
        return False;
    }
    // A device or a FIFO is written in place: it cannot be replaced.
    if (exists && !S_ISREG(st.st_mode))
        return writeInPlace(path);
    auto backup = [&] {
        if (exists && (editorFlags & efBackupFiles))
            makeBackup(path, backupFileName(path), st.st_mode & 07777);
    };
    SaveOutcome saved = saveReplacing(
        path, exists ? &st : nullptr, [&](int fd) { return writeText(fd); }, backup);
    // A directory that takes no new file may still hold a file that can be
    // written: that one is written in place, without a backup.
    if (saved == SaveOutcome::noTemporary && exists)
        return writeInPlace(path);
    if (saved != SaveOutcome::saved) {
        editorDialog(saved == SaveOutcome::noTemporary ? edCreateError : edWriteError, fileName);
        return False;
    }
    modified = False;
    update(false);
    return True;
}

Boolean TFileEditor::writeInPlace(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        editorDialog(edCreateError, fileName);
        return False;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool ok = writeText(fd);
    // Devices cannot be synced; a disk that is full or failing says so here.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        editorDialog(edWriteError, fileName);
        return False;
    }
    modified = False;
    update(false);
    return True;
}

// A name that could not be saved under is not kept: the window goes on
// with the name it had.
Boolean TFileEditor::saveAs() {
    const std::string oldName = fileName;
    if (editorDialog(edSaveAs, fileName) == cmCancel) {
        setFileName(oldName);
        return False;
    }
    fileName[sizeof fileName - 1] = 0;
    std::string full = fexpand(fileName);
    if (full.size() >= sizeof fileName) {
        setFileName(oldName);
        editorDialog(edCreateError, full.c_str());
        return False;
    }
    setFileName(full);
    Boolean saved = saveFile();
    if (!saved || isClipboard())
        setFileName(isClipboard() ? std::string() : oldName);
    message(owner, evBroadcast, cmUpdateTitle, nullptr);
    return saved;
}

Boolean TFileEditor::save() {
    return fileName[0] == 0 ? saveAs() : saveFile();
}

bool TFileEditor::writeCopy(const std::string& path) const {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeText(fd) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        int error = errno;
        ::unlink(path.c_str());
        errno = error;
    }
    return ok;
}

void TFileEditor::handleEvent(TEvent& event) {
    TEditor::handleEvent(event);
    if (event.what != evCommand)
        return;
    switch (event.message.command) {
    case cmSave:
        save();
        break;
    case cmSaveAs:
        saveAs();
        break;
    default:
        return;
    }
    clearEvent(event);
}

Boolean TFileEditor::valid(ushort command) {
    if (command == cmValid)
        return isValid;
    // The clipboard's text is never saved: it lives until the program ends.
    if (!modified || isClipboard())
        return True;
    int question = fileName[0] == 0 ? edSaveUntitled : edSaveModify;
    switch (editorDialog(question, fileName)) {
    case cmYes:
        return save();
    case cmNo:
        // The text stays marked as modified: if a later window stops the
        // quit, this one still asks next time.
        return True;
    default:
        return False;
    }
}
