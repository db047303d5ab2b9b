#include "tv/filelist.h"
#include "tv/group.h"
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include "tv/editorpaths.h"

namespace {
std::string joinPath(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

bool isDirectoryEntry(const std::string& dir, const dirent* e) {
    if (e->d_type == DT_DIR)
        return true;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
        return false;
    // A link counts as what it points to.
    struct stat st;
    return ::stat(joinPath(dir, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool byName(const TSearchRec& a, const TSearchRec& b) {
    return a.name < b.name;
}
} // namespace

std::vector<TSearchRec> listDirectory(const std::string& dir, const std::string& wildCard,
                                      bool& ok) {
    std::vector<TSearchRec> files, dirs;
    DIR* d = ::opendir(dir.c_str());
    ok = d != nullptr;
    if (!d)
        return files;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        TSearchRec rec;
        rec.name = e->d_name;
        rec.isDir = isDirectoryEntry(dir, e);
        if (rec.isDir)
            dirs.push_back(std::move(rec));
        else if (matchesWildcard(wildCard, rec.name))
            files.push_back(std::move(rec));
    }
    ::closedir(d);
    std::sort(files.begin(), files.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    files.insert(files.end(), std::make_move_iterator(dirs.begin()),
                 std::make_move_iterator(dirs.end()));
    if (dir != "/") {
        TSearchRec parent;
        parent.name = "..";
        parent.isDir = true;
        files.push_back(parent);
    }
    return files;
}

void statEntry(const std::string& dir, TSearchRec& rec) {
    if (rec.statDone)
        return;
    rec.statDone = true;
    struct stat st;
    if (::stat(joinPath(dir, rec.name).c_str(), &st) == 0) {
        rec.size = st.st_size;
        rec.time = st.st_mtime;
    }
}

TFileList::TFileList(const TRect& bounds, TScrollBar* aScrollBar)
    : TListViewer(bounds, 2, aScrollBar, nullptr) {}

std::string TFileList::getText(int item) {
    const TSearchRec& rec = entries[size_t(item)];
    return rec.isDir ? rec.name + "/" : rec.name;
}

void TFileList::focusItem(int item) {
    TListViewer::focusItem(item);
    if (range > 0) {
        TSearchRec& rec = entries[size_t(focused)];
        statEntry(directory, rec);
        message(owner, evBroadcast, cmFileFocused, &rec);
    } else {
        message(owner, evBroadcast, cmFileFocused, nullptr);
    }
}

void TFileList::setState(ushort aState, Boolean enable) {
    TListViewer::setState(aState, enable);
    // Coming into the list (Tab, a click) shows its entry in the name line.
    if ((aState & sfSelected) && enable && range > 0)
        message(owner, evBroadcast, cmFileFocused, &entries[size_t(focused)]);
}

void TFileList::selectItem(int item) {
    if (item >= 0 && item < range)
        message(owner, evBroadcast, cmFileDoubleClicked, &entries[size_t(item)]);
}

bool TFileList::readDirectory(const std::string& dir, const std::string& wildCard) {
    bool ok;
    std::vector<TSearchRec> list = listDirectory(dir, wildCard, ok);
    if (!ok)
        return false;
    directory = dir;
    entries = std::move(list);
    setRange(int(entries.size()));
    return true;
}
