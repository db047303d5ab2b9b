#include "settings/settingsfile.h"

#include "tests/unit/platform/filefaults.h"
#include "tests/unit/platform/tempdir.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A record as the static initialiser leaves it: not cleared.
ShellData garbageRecord() {
    ShellData d;
    std::memset(&d, 'G', sizeof d);
    return d;
}

struct Fields {
    std::string pgpPath, workPath, savePath, d_id;
};

Fields fieldsOf(const ShellData& d) {
    return {d.pgpPath, d.workPath, d.savePath, d.d_id};
}

void setFields(ShellData& d, const Fields& f) {
    std::strcpy(d.pgpPath, f.pgpPath.c_str());
    std::strcpy(d.workPath, f.workPath.c_str());
    std::strcpy(d.savePath, f.savePath.c_str());
    std::strcpy(d.d_id, f.d_id.c_str());
}

const std::string c126(126, 'a'), c127(127, 'b'), c128(128, 'c');
const std::string megabyte(1 << 20, 'm');

struct ReadCase {
    const char* name;
    std::string bytes;
    Fields fields;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReader, ReadsTheFourFieldsByTheLineRule) {
    TempDir dir;
    ShellData d = garbageRecord();
    ASSERT_TRUE(loadSettingsFile(dir.write(settingsFileName, GetParam().bytes), d));
    Fields f = fieldsOf(d);
    const Fields& want = GetParam().fields;
    EXPECT_EQ(f.pgpPath, want.pgpPath);
    EXPECT_EQ(f.workPath, want.workPath);
    EXPECT_EQ(f.savePath, want.savePath);
    EXPECT_EQ(f.d_id, want.d_id);
    // The fields the file does not hold are left to the start-up values.
    EXPECT_EQ(d.Public_Ring[0], 'G');
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsReader,
    ::testing::Values(
        ReadCase{"CrLfLines",
                 "/p/pgp\r\n/p\r\n/s\r\nJohn Smith\r\n",
                 {"/p/pgp", "/p", "/s", "John Smith"}},
        ReadCase{"LfLines", "/p/pgp\n/p\n/s\nid\n", {"/p/pgp", "/p", "/s", "id"}},
        ReadCase{"EmptyFile", "", {"", "", "", ""}},
        ReadCase{"TwoLines", "a\r\nb\r\n", {"a", "b", "", ""}},
        ReadCase{"LastLineWithoutLineEnd", "a\nb\nc\nlast words", {"a", "b", "c", "last words"}},
        ReadCase{"BlankLinesAndBlanksKept", "\n  x  \n\n \n", {"", "  x  ", "", " "}},
        ReadCase{"LinesAfterTheFourthIgnored", "1\n2\n3\n4\n5\n6\n", {"1", "2", "3", "4"}},
        ReadCase{"Line126ReadsBackExactly", c126 + "\r\nw\r\ns\r\nd\r\n", {c126, "w", "s", "d"}},
        ReadCase{
            "Line127ReadsBackExactly", "p\r\n" + c127 + "\r\ns\r\nd\r\n", {"p", c127, "s", "d"}},
        ReadCase{"Line128KeepsItsFirst127",
                 c128 + "\r\nw\r\ns\r\nd\r\n",
                 {c128.substr(0, 127), "w", "s", "d"}},
        ReadCase{"MegabyteLineSkipped",
                 megabyte + "\nw\ns\nd\n",
                 {megabyte.substr(0, 127), "w", "s", "d"}},
        ReadCase{"CtrlZEndsTheData", "a\nb\x1A\nc\nd\n", {"a", "b", "", ""}},
        ReadCase{"CtrlZAtTheStart",
                 "\x1A"
                 "a\nb\n",
                 {"", "", "", ""}},
        ReadCase{"CrAnywhereDropped", "a\rb\r\r\n\rc\n", {"ab", "c", "", ""}},
        ReadCase{"NulEndsTheStringOnly", std::string("a\0b\ncd\n", 7), {"a", "cd", "", ""}},
        ReadCase{
            "NoLineEndAtAll", std::string(300, '\xFF'), {std::string(127, '\xFF'), "", "", ""}},
        ReadCase{"BytesAsTheyStand",
                 "\xC3\xA9t\xC3\xA9\n\x01\x7F\n",
                 {"\xC3\xA9t\xC3\xA9", "\x01\x7F", "", ""}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SettingsLoad, FileThatCannotBeReadLeavesTheRecordAlone) {
    TempDir dir;
    mkdir(dir.file("adir").c_str(), 0755);
    std::string paths[] = {dir.file("missing"), dir.file("adir")};
    for (const std::string& path : paths) {
        ShellData d = garbageRecord();
        EXPECT_FALSE(loadSettingsFile(path, d)) << path;
        EXPECT_EQ(d.pgpPath[0], 'G');
    }
}

TEST(SettingsLoad, FifoOrDeviceIsRefusedWithoutWaiting) {
    Deadline deadline(10); // a FIFO waits for a writer, /dev/zero never ends
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
    std::string paths[] = {dir.file("fifo"), dir.file("zero"), "/dev/null"};
    for (const std::string& path : paths) {
        ShellData d = garbageRecord();
        EXPECT_FALSE(loadSettingsFile(path, d)) << path;
        EXPECT_EQ(d.pgpPath[0], 'G') << path;
    }
}

TEST(SettingsWriter, WritesFourCrLfLinesByteForByte) {
    TempDir dir;
    ShellData d = garbageRecord();
    setFields(d, {"/home/me/pgp", dir.path(), "", "Jo Smith <jo@x>"});
    ASSERT_EQ(saveSettingsFile(d), WriteResult::ok);
    EXPECT_EQ(dir.read(settingsFileName),
              "/home/me/pgp\r\n" + dir.path() + "\r\n\r\nJo Smith <jo@x>\r\n");
}

TEST(SettingsWriter, FieldWithoutNulIsCutAt128Bytes) {
    TempDir dir;
    ShellData d = garbageRecord();
    setFields(d, {"", dir.path(), "", ""});
    std::memset(d.d_id, 'z', sizeof d.d_id);
    EXPECT_EQ(settingsText(d), "\n" + dir.path() + "\n\n" + std::string(128, 'z') + "\n");
}

TEST(SettingsWriter, RoundTripsEveryValueTheDialogAccepts) {
    TempDir dir;
    Fields values[] = {
        {"pgp", dir.path(), "/save dir", ""},
        {c126, dir.path(), c127, c127},
        {"", dir.path(), " lead and trail ", "\xC3\xA9\x01\t"},
    };
    for (const Fields& f : values) {
        ShellData saved = garbageRecord();
        setFields(saved, f);
        ASSERT_EQ(saveSettingsFile(saved), WriteResult::ok);
        ShellData loaded = garbageRecord();
        ASSERT_TRUE(loadSettingsFile(dir.file(settingsFileName), loaded));
        EXPECT_EQ(fieldsOf(loaded).pgpPath, f.pgpPath);
        EXPECT_EQ(fieldsOf(loaded).workPath, f.workPath);
        EXPECT_EQ(fieldsOf(loaded).savePath, f.savePath);
        EXPECT_EQ(fieldsOf(loaded).d_id, f.d_id);
    }
}

TEST(SettingsWriter, UnusableWorkingDirectoryWritesNothing) {
    TempDir dir;
    dir.write("afile", "keep");
    mkdir(dir.file("locked").c_str(), 0555);
    std::string workPaths[] = {dir.file("missing"), dir.file("afile")};
    for (const std::string& work : workPaths) {
        ShellData d = garbageRecord();
        setFields(d, {"p", work, "s", "d"});
        EXPECT_EQ(saveSettingsFile(d), WriteResult::openFailed) << work;
    }
    EXPECT_EQ(dir.read("afile"), "keep");
    {
        WithoutPrivilege asAUser;
        ShellData d = garbageRecord();
        setFields(d, {"p", dir.file("locked"), "s", "d"});
        EXPECT_EQ(saveSettingsFile(d), WriteResult::openFailed);
    }
    EXPECT_NE(access(dir.file("locked/SCONFIG.CFG").c_str(), F_OK), 0);
}

// The names in a directory, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string oldSettings = "/old/pgp\r\n/old\r\n/old save\r\nOld Id\r\n";

TEST(SettingsWriter, AFullDiskLeavesTheOldFileWhole) {
    TempDir dir;
    dir.write(settingsFileName, oldSettings);
    ShellData d = garbageRecord();
    setFields(d, {"/new/pgp", dir.path(), std::string(100, 's'), "New Id"});
    {
        FullDisk full(20);
        EXPECT_EQ(saveSettingsFile(d), WriteResult::writeFailed);
    }
    EXPECT_EQ(dir.read(settingsFileName), oldSettings);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{settingsFileName})
        << "no temporary file is left";
}

TEST(SettingsWriter, ACrashWhileWritingLeavesTheOldFileWhole) {
    TempDir dir;
    dir.write(settingsFileName, oldSettings);
    ShellData d = garbageRecord();
    setFields(d, {"/new/pgp", dir.path(), std::string(100, 's'), "New Id"});
    ASSERT_TRUE(killedWhileWriting(20, [&] { saveSettingsFile(d); }));
    EXPECT_EQ(dir.read(settingsFileName), oldSettings);
}

TEST(SettingsWriter, TheFileKeepsItsModeAndALinkStaysALink) {
    TempDir dir;
    std::string real = dir.write("real.cfg", oldSettings, 0600);
    ShellData d = garbageRecord();
    setFields(d, {"p", dir.path(), "s", "d"});
    ASSERT_EQ(saveSettingsFile(d), WriteResult::ok);
    struct stat st;
    ASSERT_EQ(stat(dir.file(settingsFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~currentUmask()) << "a new file";

    dir.write(settingsFileName, oldSettings, 0600);
    ASSERT_EQ(saveSettingsFile(d), WriteResult::ok);
    ASSERT_EQ(stat(dir.file(settingsFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(dir.read(settingsFileName), "p\r\n" + dir.path() + "\r\ns\r\nd\r\n");

    unlink(dir.file(settingsFileName).c_str());
    ASSERT_EQ(symlink("real.cfg", dir.file(settingsFileName).c_str()), 0);
    ASSERT_EQ(saveSettingsFile(d), WriteResult::ok);
    ASSERT_EQ(lstat(dir.file(settingsFileName).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(TempDir::readFile(real), "p\r\n" + dir.path() + "\r\ns\r\nd\r\n");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(SettingsWriter, WhatIsNotAWritableFileIsNotReplaced) {
    Deadline deadline(10); // opening a FIFO for writing waits for a reader
    TempDir dir;
    ShellData d = garbageRecord();
    setFields(d, {"p", dir.path(), "s", "d"});
    std::string name = dir.file(settingsFileName);

    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    EXPECT_EQ(saveSettingsFile(d), WriteResult::writeFailed);
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    unlink(name.c_str());

    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    EXPECT_EQ(saveSettingsFile(d), WriteResult::writeFailed);
    rmdir(name.c_str());

    dir.write(settingsFileName, oldSettings, 0444);
    {
        WithoutPrivilege asAUser;
        EXPECT_EQ(saveSettingsFile(d), WriteResult::writeFailed);
    }
    EXPECT_EQ(dir.read(settingsFileName), oldSettings);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{settingsFileName});
}

TEST(SettingsWriter, PathIsTheWorkingDirectoryAndTheName) {
    ShellData d = garbageRecord();
    setFields(d, {"", "", "", ""});
    EXPECT_EQ(settingsFilePath(d), "/SCONFIG.CFG");
    setFields(d, {"", "/home/me", "", ""});
    EXPECT_EQ(settingsFilePath(d), "/home/me/SCONFIG.CFG");
}

TEST(SettingsDefaults, BuiltFromTheStartupDirectory) {
    struct {
        const char* name;
        bool readable;
        std::string dir;
        std::string pgpPath, paths;
    } cases[] = {
        {"Ordinary", true, "/home/me/pgp", "/home/me/pgp/pgp", "/home/me/pgp"},
        {"RootGivesTwoSlashes", true, "/", "//pgp", "/"},
        {"Unreadable", false, "", "pgp", "."},
        {"LongestThatFits", true, "/" + std::string(122, 'd'), "/" + std::string(122, 'd') + "/pgp",
         "/" + std::string(122, 'd')},
        {"TooLongForPgpPath", true, "/" + std::string(123, 'd'), "pgp", "."},
    };
    for (const auto& c : cases) {
        ShellData d = garbageRecord();
        setDefaultPaths(d, c.readable ? &c.dir : nullptr);
        EXPECT_EQ(std::string(d.pgpPath), c.pgpPath) << c.name;
        EXPECT_EQ(std::string(d.workPath), c.paths) << c.name;
        EXPECT_EQ(std::string(d.savePath), c.paths) << c.name;
        EXPECT_EQ(std::string(d.d_id), "") << c.name;
    }
}

TEST(SettingsDefaults, AHomesSettingsAreItsPgpAndItselfOrNothing) {
    TempDir dir;
    ShellData d = garbageRecord();
    ASSERT_TRUE(setHomeSettings(d, dir.file("pgp"), dir.path()));
    ASSERT_EQ(saveSettingsFile(d), WriteResult::ok);
    ShellData loaded = garbageRecord();
    ASSERT_TRUE(loadSettingsFile(dir.file(settingsFileName), loaded));
    EXPECT_EQ(std::string(loaded.pgpPath), dir.file("pgp"));
    EXPECT_EQ(std::string(loaded.workPath), dir.path());
    EXPECT_EQ(std::string(loaded.savePath), dir.path());
    EXPECT_EQ(std::string(loaded.d_id), "");

    // The longest values a field holds, and one character more in either.
    ASSERT_TRUE(setHomeSettings(d, c127, c127));
    EXPECT_EQ(std::string(d.pgpPath), c127);
    EXPECT_EQ(std::string(d.savePath), c127);
    for (const auto& [pgp, home] : {std::pair{c128, c127}, std::pair{c127, c128}}) {
        ShellData refused = garbageRecord();
        EXPECT_FALSE(setHomeSettings(refused, pgp, home));
        EXPECT_EQ(refused.pgpPath[0], 'G');
        EXPECT_EQ(refused.workPath[0], 'G');
    }
}

TEST(SettingsDefaults, StartupValuesOverrideWhateverWasThere) {
    ShellData d = garbageRecord();
    setStartupValues(d);
    EXPECT_STREQ(d.Public_Ring, "pubring.pgp");
    EXPECT_STREQ(d.Secret_Ring, "secring.pgp");
    EXPECT_EQ(d.MyForce, 1);
    EXPECT_EQ(d.MyBatch, 0);
    EXPECT_EQ(d.pgpPath[0], 'G') << "the persistent fields are not touched";
}

} // namespace
