// The process runner with a plain program in gpg's place.
#include "engine/backend/process.h"

#include <csignal>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

using namespace pgpengine;

namespace {

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    return s;
}

} // namespace

// One table of how a run can go, with plain programs in gpg's place. Far
// more input than a pipe holds while the output is captured must go in as
// the program reads it, or both sides wait for each other; input the
// program leaves unread is dropped, not a failure (pgp runs with SIGPIPE
// ignored); a program that ends by a signal reports 128 + its number.
TEST(ProcessRunner, EachWayARunEndsIsReported) {
    signal(SIGPIPE, SIG_IGN); // as pgp itself runs: a closed pipe is an error, not a signal
    const std::string big = pattern(3 * 1024 * 1024 + 17);
    struct Row {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::optional<std::string> input;
        bool started;
        int exitStatus;
        std::optional<std::string> output; // captured when set
    };
    const Row rows[] = {
        {"large input, output captured", "cat", {}, big, true, 0, big},
        {"input it does not read", "true", {}, pattern(2 * 1024 * 1024), true, 0, std::nullopt},
        {"a program that fails", "sh", {"-c", "echo half; exit 3"}, std::nullopt, true, 3,
         std::string("half\n")},
        {"ended by a signal", "sh", {"-c", "kill -TERM $$"}, pattern(1024), true, 128 + SIGTERM,
         std::nullopt},
        {"a program that cannot be run", "velum-no-such-program", {}, std::nullopt, false, 2,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Gpg program(row.program, nullptr);
        GpgCall call;
        call.args = row.args;
        call.input = row.input;
        call.captureOutput = row.output.has_value();
        GpgResult r = program.run(call);
        ASSERT_EQ(r.started, row.started);
        if (!row.started)
            continue;
        EXPECT_EQ(r.exitStatus, row.exitStatus);
        if (row.output) {
            EXPECT_EQ(r.output.size(), row.output->size());
            EXPECT_TRUE(r.output == *row.output);
        }
    }
}
