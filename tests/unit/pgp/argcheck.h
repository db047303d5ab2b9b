#ifndef TESTS_UNIT_PGP_ARGCHECK_H
#define TESTS_UNIT_PGP_ARGCHECK_H

#include "pgp/pgprequest.h"
#include "settings/shelldata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Entries = std::vector<std::string>;

// Checks a request that runs PGP: the entries filled, entry 0 included, and
// the promise made to MySpawn, three spare entries behind them that are
// empty strings.
inline void expectRuns(PgpRequest& request, const Entries& expected) {
    ASSERT_TRUE(request.runs());
    EXPECT_EQ(request.args.filled(), expected);
    const int cnt = request.args.cnt();
    EXPECT_EQ(cnt, static_cast<int>(expected.size()));
    ASSERT_GE(request.args.room(), cnt + 3);
    char** args = request.args.args();
    for (int i = cnt; i < request.args.room(); ++i) {
        ASSERT_NE(args[i], nullptr);
        EXPECT_STREQ(args[i], "") << "spare entry " << i;
    }
}

inline void expectRefused(const PgpRequest& request, InputFault why) {
    EXPECT_FALSE(request.runs());
    EXPECT_EQ(request.fault, why);
    EXPECT_EQ(request.args.cnt(), 1);
}

template <std::size_t N> void put(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

// The settings as after a start-up with the default user id alice.
inline ShellData startupSettings() {
    ShellData settings{};
    put(settings.pgpPath, "/opt/velum/pgp");
    put(settings.workPath, "/home/alice");
    put(settings.savePath, "/home/alice");
    put(settings.d_id, "alice");
    put(settings.Public_Ring, "pubring.pgp");
    put(settings.Secret_Ring, "secring.pgp");
    settings.MyForce = 1;
    settings.MyBatch = 0;
    return settings;
}

// The longest text an input line of maximum length 128 accepts.
inline std::string fullField(char fill) {
    return std::string(127, fill);
}

#endif
