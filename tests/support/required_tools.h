// Tests that need a program or package outside the project skip without it,
// except where every tool must be present: in CI, and wherever
// VARGO_REQUIRE_ALL=1 is set (as scripts/test and .ci/run honour it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testing_support {

inline bool everyToolRequired() {
    const char* requireAll = std::getenv("VARGO_REQUIRE_ALL");
    return std::getenv("CI") != nullptr || (requireAll != nullptr && std::strcmp(requireAll, "1") == 0);
}

}  // namespace testing_support

// Skips the current test when `available` is false, naming the Debian
// package that brings what is missing; fails it where every tool is required.
#define REQUIRE_OR_SKIP(available, package)                                                       \
    do {                                                                                          \
        if (!(available)) {                                                                       \
            if (testing_support::everyToolRequired()) {                                           \
                FAIL() << "the Debian package " << (package) << " is missing; every tool is required"; \
            }                                                                                     \
            GTEST_SKIP() << "skipped: the Debian package " << (package) << " is not installed";   \
        }                                                                                         \
    } while (false)
