// Runs a check in a child process of its own (the test binary run afresh, so no other thread's lock comes
// along), where a window or an audio device is opened and shut apart from the test's process. The test
// passes when the check answers "" and prints what it answers otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace testsupport {

inline void expectPassesInAChild(const std::function<std::string()>& check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problem = check();
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace testsupport
