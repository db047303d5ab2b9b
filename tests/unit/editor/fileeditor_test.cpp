// Loading and saving: every byte comes back as it was, errors leave the
// text alone, and saving over a file keeps its old version.
#include "tests/unit/platform/filefaults.h"
#include "tests/unit/platform/tempdir.h"
#include "platform/savetemporary.h"
#include "tv/editors.h"
#include <cstdarg>
#include <deque>
#include <dirent.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {
struct Recorder {
    std::vector<int> codes;
    std::vector<std::string> names;
    std::deque<ushort> answers;
    std::string saveAsName;
};
Recorder* recorder = nullptr;

ushort record(int code, ...) {
    va_list args;
    va_start(args, code);
    std::string name;
    if ((code >= edReadError && code <= edSaveModify) || code == edInterruptedSave)
        name = va_arg(args, const char*);
    if (code == edSaveAs) {
        char* buffer = va_arg(args, char*);
        name = buffer;
        if (!recorder->saveAsName.empty()) {
            std::snprintf(buffer, PATH_MAX, "%s", recorder->saveAsName.c_str());
            va_end(args);
            recorder->codes.push_back(code);
            recorder->names.push_back(name);
            return cmOK;
        }
    }
    va_end(args);
    recorder->codes.push_back(code);
    recorder->names.push_back(name);
    if (recorder->answers.empty())
        return cmCancel;
    ushort a = recorder->answers.front();
    recorder->answers.pop_front();
    return a;
}

class FileEditorTest : public ::testing::Test {
protected:
    TempDir dir;
    Recorder rec;

    void SetUp() override {
        recorder = &rec;
        TEditor::editorDialog = &record;
    }
    void TearDown() override {
        TEditor::editorDialog = &TEditor::defEditorDialog;
        recorder = nullptr;
    }
    std::unique_ptr<TFileEditor> open(const std::string& path) {
        return std::make_unique<TFileEditor>(TRect(0, 0, 78, 21), nullptr, nullptr, nullptr,
                                             path.c_str());
    }
    static void press(TEditor& e, ushort key, ushort state = 0) {
        TEvent ev = TEvent::key(key, state);
        e.handleEvent(ev);
    }
    static void type(TEditor& e, const std::string& s) {
        for (char c : s) {
            TEvent ev = TEvent::text(std::string(1, c));
            e.handleEvent(ev);
        }
    }
    static void command(TEditor& e, ushort cmd) {
        TEvent ev = TEvent::command(cmd);
        e.handleEvent(ev);
    }
};

std::string bytesOf(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i)
        s[i] = (i % 61 == 60) ? '\n' : char('a' + i % 26);
    return s;
}
} // namespace

TEST_F(FileEditorTest, LoadsAndSavesEveryByteAsItWas) {
    std::string binary("a\0b\xFF\xFE\r\n\xC3(\r\rz\n", 13);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"lf", "one\ntwo\n"},
        {"crlf", "one\r\ntwo\r\n"},
        {"mixed", "a\r\nb\nc\rd"},
        {"binary", binary},
        {"max", bytesOf(maxEditorBufSize)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        rec.codes.clear();
        std::string path = dir.write(name, bytes);
        auto e = open(path);
        ASSERT_TRUE(e->valid(cmValid));
        EXPECT_EQ(e->getText(), bytes);
        EXPECT_STREQ(e->fileName, path.c_str());
        // A change and its undo, then save: the file is what it was. A full
        // buffer refuses the change with code 0 instead.
        type(*e, "x");
        command(*e, cmUndo);
        ASSERT_TRUE(e->save());
        EXPECT_EQ(TempDir::readFile(path), bytes);
        EXPECT_FALSE(e->modified);
        EXPECT_EQ(rec.codes, bytes.size() == maxEditorBufSize ? std::vector<int>{edOutOfMemory}
                                                              : std::vector<int>{});
    }
}

TEST_F(FileEditorTest, TooLargeFileIsRefusedWithCodeZeroAndLeftAlone) {
    for (size_t n : {size_t(maxEditorBufSize) + 1, size_t(10) * 1024 * 1024}) {
        SCOPED_TRACE(n);
        rec.codes.clear();
        std::string bytes = bytesOf(n);
        std::string path = dir.write("big", bytes);
        auto e = open(path);
        EXPECT_FALSE(e->valid(cmValid));
        EXPECT_EQ(rec.codes, std::vector<int>{edOutOfMemory});
        EXPECT_EQ(TempDir::readFile(path).size(), n);
    }
}

TEST_F(FileEditorTest, UnreadableNamesGiveCodeOne) {
    mkdir(dir.file("adir").c_str(), 0755);
    std::vector<std::string> bad = {dir.file("adir")};
    std::string file = dir.write("plain", "x");
    bad.push_back(file + "/below"); // a file used as a directory
    bad.push_back(dir.write("secret", "x", 0000));
    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        rec.codes.clear();
        rec.names.clear();
        WithoutPrivilege asAUser;
        auto e = open(path);
        EXPECT_FALSE(e->valid(cmValid));
        EXPECT_EQ(rec.codes, std::vector<int>{edReadError});
        EXPECT_EQ(rec.names, std::vector<std::string>{path});
    }
}

TEST_F(FileEditorTest, AMissingFileOpensEmptyAndSavingCreatesIt) {
    InDirectory in(dir.path());
    auto e = open("new.txt"); // relative: kept as a full path
    ASSERT_TRUE(e->valid(cmValid));
    EXPECT_EQ(std::string(e->fileName), dir.file("new.txt"));
    type(*e, "hi");
    ASSERT_TRUE(e->save());
    EXPECT_EQ(dir.read("new.txt"), "hi");
    struct stat st;
    EXPECT_NE(stat(dir.file("new.BAK").c_str(), &st), 0); // nothing to back up
}

TEST_F(FileEditorTest, SavingOverAFileKeepsTheOldOneAsBak) {
    std::string path = dir.write("notes.txt", "old\n", 0640);
    auto e = open(path);
    press(*e, kbCtrlEnd);
    type(*e, "new");
    ASSERT_TRUE(e->save());
    EXPECT_EQ(dir.read("notes.txt"), "old\nnew");
    EXPECT_EQ(dir.read("notes.BAK"), "old\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the file keeps its mode

    std::string dotted = dir.write(".profile", "p");
    auto d = open(dotted);
    type(*d, "q");
    ASSERT_TRUE(d->save());
    EXPECT_EQ(dir.read(".profile.BAK"), "p");
}

TEST_F(FileEditorTest, FailedWritesKeepTheTextModifiedAndTheFileUntouched) {
    // A full disk: every write fails.
    auto e = std::make_unique<TFileEditor>(TRect(0, 0, 78, 21), nullptr, nullptr, nullptr, nullptr);
    type(*e, "precious");
    rec.saveAsName = "/dev/full";
    rec.codes.clear();
    EXPECT_FALSE(e->save());
    EXPECT_EQ(rec.codes, (std::vector<int>{edSaveAs, edWriteError}));
    EXPECT_EQ(e->getText(), "precious");
    EXPECT_TRUE(e->modified);

    // A directory that does not exist: the file cannot be created.
    rec.codes.clear();
    rec.saveAsName = dir.file("missing/dir/file.txt");
    EXPECT_FALSE(e->saveAs());
    EXPECT_EQ(rec.codes, (std::vector<int>{edSaveAs, edCreateError}));
    EXPECT_TRUE(e->modified);

    std::string ro = dir.write("ro.txt", "keep", 0444);
    auto r = open(ro);
    type(*r, "x");
    rec.codes.clear();
    {
        WithoutPrivilege asAUser;
        EXPECT_FALSE(r->save());
    }
    EXPECT_EQ(rec.codes, std::vector<int>{edCreateError});
    EXPECT_EQ(dir.read("ro.txt"), "keep");
    EXPECT_TRUE(r->modified);
}

// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileEditorTest, ACrashWhileSavingLeavesTheOldTextUnderItsName) {
    std::string path = dir.write("notes.txt", "old text\n");
    auto e = open(path);
    type(*e, std::string(3000, 'n'));
    // Killed after 1000 bytes of the new text have reached a file.
    ASSERT_TRUE(killedWhileWriting(1000, [&] { e->save(); }));
    EXPECT_EQ(dir.read("notes.txt"), "old text\n");
}

TEST_F(FileEditorTest, AFullDiskLeavesTheFileAndItsBackupAsTheyWere) {
    std::string path = dir.write("notes.txt", "old text\n", 0640);
    dir.write("notes.BAK", "older text\n");
    auto e = open(path);
    type(*e, std::string(3000, 'n'));
    rec.codes.clear();
    {
        FullDisk full(1000);
        EXPECT_FALSE(e->save());
    }
    EXPECT_EQ(rec.codes, std::vector<int>{edWriteError});
    EXPECT_TRUE(e->modified);
    EXPECT_EQ(dir.read("notes.txt"), "old text\n");
    EXPECT_EQ(dir.read("notes.BAK"), "older text\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"notes.BAK", "notes.txt"}))
        << "no temporary file is left";
}

TEST_F(FileEditorTest, TheBackupIsTheOldFileAndTheNewTextANewFile) {
    std::string path = dir.write("notes.txt", "old text\n", 0640);
    struct stat old, now, backup;
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    auto e = open(path);
    type(*e, "new ");
    ASSERT_TRUE(e->save());
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    ASSERT_EQ(stat(dir.file("notes.BAK").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino, old.st_ino) << "the old file by a second name";
    EXPECT_NE(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("notes.txt"), "new old text\n");
    EXPECT_EQ(dir.read("notes.BAK"), "old text\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"notes.BAK", "notes.txt"}));
}

TEST_F(FileEditorTest, ASaveAsThatFailsKeepsTheOldName) {
    std::string path = dir.write("a.txt", "a");
    auto e = open(path);
    type(*e, "b");
    rec.saveAsName = dir.file("missing/dir/file.txt");
    rec.codes.clear();
    EXPECT_FALSE(e->saveAs());
    EXPECT_EQ(rec.codes, (std::vector<int>{edSaveAs, edCreateError}));
    EXPECT_EQ(std::string(e->fileName), path);
    rec.codes.clear();
    ASSERT_TRUE(e->save()); // the old name: no question asked
    EXPECT_EQ(rec.codes, std::vector<int>{});
    EXPECT_EQ(dir.read("a.txt"), "ba");
}

TEST_F(FileEditorTest, ClosingModifiedTextAsks) {
    std::string path = dir.write("a.txt", "a");
    struct Case {
        const char* name;
        bool named;
        ushort answer;
        bool closes;
        int question;
    };
    const Case cases[] = {
        {"named yes", true, cmYes, true, edSaveModify},
        {"named no", true, cmNo, true, edSaveModify},
        {"named cancel", true, cmCancel, false, edSaveModify},
        {"untitled no", false, cmNo, true, edSaveUntitled},
        {"untitled cancel", false, cmCancel, false, edSaveUntitled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("a.txt", "a");
        auto e = c.named ? open(path)
                         : std::make_unique<TFileEditor>(TRect(0, 0, 78, 21), nullptr, nullptr,
                                                         nullptr, nullptr);
        EXPECT_TRUE(e->valid(cmClose)); // unmodified: no question
        type(*e, "b");
        rec.codes.clear();
        rec.answers = {c.answer};
        EXPECT_EQ(bool(e->valid(cmQuit)), c.closes);
        EXPECT_EQ(rec.codes, std::vector<int>{c.question});
        EXPECT_EQ(dir.read("a.txt"), c.named && c.answer == cmYes ? "ba" : "a");
        // Only a save clears the mark: No and Cancel leave it for next time.
        EXPECT_EQ(bool(e->modified), !(c.named && c.answer == cmYes));
    }
}

TEST_F(FileEditorTest, SavingAnUntitledTextAsksForANameWithCodeSix) {
    auto e = std::make_unique<TFileEditor>(TRect(0, 0, 78, 21), nullptr, nullptr, nullptr, nullptr);
    type(*e, "text");
    // Cancel in the file dialog: nothing saved, nothing lost.
    EXPECT_FALSE(e->save());
    EXPECT_EQ(rec.codes, std::vector<int>{edSaveAs});
    EXPECT_EQ(rec.names, std::vector<std::string>{""});
    EXPECT_TRUE(e->modified);
    rec.saveAsName = dir.file("named.txt");
    EXPECT_TRUE(e->save());
    EXPECT_EQ(dir.read("named.txt"), "text");
    EXPECT_EQ(std::string(e->fileName), dir.file("named.txt"));
}

TEST_F(FileEditorTest, YesThatCannotSaveKeepsTheWindow) {
    // A named file whose directory is gone, and an untitled text whose
    // Save As is cancelled: neither may close, or the text would be lost.
    auto named = open(dir.file("gone/x.txt"));
    type(*named, "a");
    rec.answers = {cmYes};
    EXPECT_FALSE(named->valid(cmQuit));
    EXPECT_EQ(rec.codes, (std::vector<int>{edSaveModify, edCreateError}));
    EXPECT_TRUE(named->modified);

    rec.codes.clear();
    auto untitled =
        std::make_unique<TFileEditor>(TRect(0, 0, 78, 21), nullptr, nullptr, nullptr, nullptr);
    type(*untitled, "b");
    rec.answers = {cmYes};
    EXPECT_FALSE(untitled->valid(cmClose));
    EXPECT_EQ(rec.codes, (std::vector<int>{edSaveUntitled, edSaveAs}));
    EXPECT_EQ(untitled->getText(), "b");
}

// A save killed before its rename leaves the new text beside the file; the
// next opening offers it, once: Yes opens it (to be saved), No keeps the
// file's text, and either removes it; Cancel leaves it for the next time.
TEST_F(FileEditorTest, AnInterruptedSaveIsOfferedOnceAndThenGone) {
    struct Case {
        const char* name;
        ushort answer;
        std::string text; // in the window
        bool modified;
        bool kept; // the leftover stays
    };
    for (const Case& c :
         {Case{"yes", cmYes, "new text", true, false}, Case{"no", cmNo, "old\n", false, false},
          Case{"cancel", cmCancel, "old\n", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("notes.txt", "old\n");
        {
            auto editor = open(path);
            editor->setText("new text, longer\n");
            ASSERT_TRUE(killedWhileWriting(8, [&] { editor->save(); }));
        }
        ASSERT_EQ(dir.read("notes.txt"), "old\n");
        ASSERT_EQ(interruptedSavesOf(path).size(), 1u);

        rec.codes.clear();
        rec.names.clear();
        rec.answers = {c.answer};
        auto e = open(path);
        EXPECT_EQ(rec.codes, std::vector<int>{edInterruptedSave});
        EXPECT_EQ(rec.names, std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(e->getText(), c.text);
        EXPECT_EQ(bool(e->modified), c.modified);
        EXPECT_EQ(interruptedSavesOf(path).size(), c.kept ? 1u : 0u);
        EXPECT_EQ(dir.read("notes.txt"), "old\n") << "nothing is written until saved";

        // Opened again: asked only while the leftover is there.
        rec.codes.clear();
        rec.answers = {cmNo};
        open(path);
        EXPECT_EQ(rec.codes, c.kept ? std::vector<int>{edInterruptedSave} : std::vector<int>{});
        EXPECT_TRUE(interruptedSavesOf(path).empty());
        if (c.answer == cmYes) {
            ASSERT_TRUE(e->save());
            EXPECT_EQ(dir.read("notes.txt"), "new text");
        }
    }
}
