// Runs a test body in a forked child, so that it starts with the process-wide
// caches as a new program has them. Assertion failures in the child are
// printed by GoogleTest there and fail the test here.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace about::test {

template <class Body>
void in_fresh_process(Body body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test body failed in its own process (status " << status << ")";
}

} // namespace about::test
