#include "tv/fileeditor.h"
#include "tv/editorpaths.h"
#include "tv/group.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Puts the old version back after a failed save.
void restoreBackup(const std::string& path, const std::string& backup) {
    if (backup.empty())
        return;
    ::unlink(path.c_str());
    ::rename(backup.c_str(), path.c_str());
}

// Where the bytes of path really go: a symbolic link is saved through,
// so the link stays a link.
std::string saveTarget(const std::string& path) {
    char real[PATH_MAX];
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
        return real;
    return path;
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
    }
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
    int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            setText("");
            return True;
        }
        editorDialog(edReadError, fileName);
        return False;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        editorDialog(edReadError, fileName);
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
            editorDialog(edReadError, fileName);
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

Boolean TFileEditor::saveFile() {
    std::string path = saveTarget(fileName);
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || ::access(path.c_str(), W_OK) != 0)) {
        editorDialog(edCreateError, fileName);
        return False;
    }
    std::string backup;
    if ((editorFlags & efBackupFiles) && exists && S_ISREG(st.st_mode)) {
        backup = backupFileName(path);
        // Without a backup (a directory we cannot rename in, or a name
        // that is its own backup) the file is still written in place.
        if (backup == path || ::rename(path.c_str(), backup.c_str()) != 0)
            backup.clear();
    }
    mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        restoreBackup(path, backup);
        editorDialog(edCreateError, fileName);
        return False;
    }
    if (!backup.empty())
        ::fchmod(fd, mode);
    bool ok = writeText(fd);
    // Devices cannot be synced; a disk that is full or failing says so here.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        restoreBackup(path, backup);
        editorDialog(edWriteError, fileName);
        return False;
    }
    modified = False;
    update(false);
    return True;
}

Boolean TFileEditor::saveAs() {
    Boolean saved = False;
    if (editorDialog(edSaveAs, fileName) != cmCancel) {
        fileName[sizeof fileName - 1] = 0;
        std::string full = fexpand(fileName);
        if (full.size() >= sizeof fileName) {
            editorDialog(edCreateError, full.c_str());
            return False;
        }
        std::memcpy(fileName, full.c_str(), full.size() + 1);
        message(owner, evBroadcast, cmUpdateTitle, nullptr);
        saved = saveFile();
        if (isClipboard())
            fileName[0] = 0;
    }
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
