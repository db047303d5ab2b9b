// The temporary file of a save: named so that a killed save's leftover is
// known for what it is, and found again beside its file.
#include "platform/savetemporary.h"
#include "platform/textfile.h"

#include "tests/unit/platform/filefaults.h"
#include "tests/unit/platform/tempdir.h"

#include <climits>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A leftover of path's naming with `text`, modified `age` seconds ago.
std::string leftover(const std::string& path, const std::string& text, int age = 0) {
    std::string name;
    int fd = createSaveTemporary(path, name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    struct timespec times[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
    return name;
}

void age(const std::string& path, int seconds) {
    struct timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

TEST(SaveTemporary, IsNamedAfterTheFileBesideItAndPrivate) {
    TempDir dir;
    std::string name;
    int fd = createSaveTemporary(dir.file("notes.txt"), name);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string prefix = dir.file("notes.txt.velum-save-");
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    EXPECT_EQ(name.size(), prefix.size() + 6);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(interruptedSavesOf(dir.file("notes.txt")), std::vector<std::string>{name});

    // A name with no room for the mark: the temporary is velum's.
    std::string longName(NAME_MAX - 3, 'n');
    fd = createSaveTemporary(dir.file(longName), name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(name.rfind(dir.file("velum.velum-save-"), 0), 0u) << name;
}

TEST(SaveTemporary, ASaveKilledWhileWritingLeavesOneThatIsFoundAgain) {
    TempDir dir;
    const std::string path = dir.write("notes.txt", "old\n");
    age(path, 60);
    ASSERT_TRUE(killedWhileWriting(8, [&] { writeTextFile(path, "new text, longer\n"); }));
    EXPECT_EQ(dir.read("notes.txt"), "old\n");
    std::vector<std::string> left = interruptedSavesOf(path);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(TempDir::readFile(left[0]), "new text");
}

TEST(SaveTemporary, OnlyLeftoversOfTheUsersOwnNamingAreFound) {
    TempDir dir;
    const std::string path = dir.write("notes.txt", "old\n");
    age(path, 60);
    const std::string newest = leftover(path, "newest");
    const std::string older = leftover(path, "older", 30);
    leftover(path, "before the file was last written", 90);
    leftover(dir.file("other.txt"), "another file's");
    dir.write("notes.txt.velum-save-abc", "not six");
    dir.write("notes.txt.velum-save-ab.def", "not letters and digits");
    dir.write("notes.txt.XXXXXX", "not our mark");
    symlink(older.c_str(), dir.file("notes.txt.velum-save-link01").c_str());
    mkdir(dir.file("notes.txt.velum-save-dir001").c_str(), 0700);
    const std::string foreign = leftover(path, "planted by someone else");
    if (geteuid() == 0)
        ASSERT_EQ(chown(foreign.c_str(), 4242, 4242), 0);
    else
        unlink(foreign.c_str());
    EXPECT_EQ(interruptedSavesOf(path), (std::vector<std::string>{newest, older}));

    // The file's own owner could have written the file itself.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
        EXPECT_EQ(interruptedSavesOf(path).size(), 3u);
    }
    // A file that was never made has its leftovers too.
    const std::string fresh = leftover(dir.file("fresh.txt"), "first save");
    EXPECT_EQ(interruptedSavesOf(dir.file("fresh.txt")), std::vector<std::string>{fresh});
}
