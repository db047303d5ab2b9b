#include "platform/curdir.h"
#include "platform/delay.h"

#include "tests/unit/platform/tempdir.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

TEST(CurrentDirectory, ReadsLongDirectories) {
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 40; ++i) {
        deep += "/a-directory-name-of-some-length";
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    InDirectory in(deep);
    std::string cwd;
    ASSERT_TRUE(currentDirectory(cwd));
    EXPECT_EQ(cwd, deep);
}

TEST(CurrentDirectory, FailsWhenTheDirectoryIsGone) {
    TempDir dir;
    std::string gone = dir.file("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    InDirectory in(gone);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    std::string cwd;
    EXPECT_FALSE(currentDirectory(cwd));
}

TEST(Delay, SleepsAtLeastTheTimeAsked) {
    auto start = std::chrono::steady_clock::now();
    delay(30);
    auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(30));
}

} // namespace
