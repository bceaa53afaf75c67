/*
 * Checks reading, setting and removing environment variables through the env_ functions, on the
 * real environment of the test process. The tests share one variable name, so each sets or removes
 * it before looking at it.
 */
#include "util/env.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace about {
namespace {

TEST(Env, UnsetAndEmptyDifferOnlyForIsSet) {
    unsetenv("ABOUT_TEST_VAR");
    EXPECT_EQ(env_get("ABOUT_TEST_VAR"), "");
    EXPECT_FALSE(env_is_set("ABOUT_TEST_VAR"));
    ASSERT_TRUE(env_set("ABOUT_TEST_VAR", ""));
    EXPECT_EQ(env_get("ABOUT_TEST_VAR"), "");
    EXPECT_TRUE(env_is_set("ABOUT_TEST_VAR"));
}

// The value is also read with std::getenv, to show that the functions change the process's real
// environment and not a copy of their own.
TEST(Env, SetReplacesAndUnsetRemoves) {
    ASSERT_TRUE(env_set("ABOUT_TEST_VAR", "one"));
    ASSERT_TRUE(env_set("ABOUT_TEST_VAR", "two words\nand a line"));
    EXPECT_EQ(env_get("ABOUT_TEST_VAR"), "two words\nand a line");
    EXPECT_STREQ(std::getenv("ABOUT_TEST_VAR"), "two words\nand a line");
    EXPECT_TRUE(env_unset("ABOUT_TEST_VAR"));
    EXPECT_FALSE(env_is_set("ABOUT_TEST_VAR"));
}

TEST(Env, ThePlatformsRefusalIsReported) {
    EXPECT_FALSE(env_set("", "x"));
    EXPECT_FALSE(env_set("A=B", "x"));
    EXPECT_FALSE(env_is_set("A"));
    EXPECT_FALSE(env_unset(""));
    EXPECT_FALSE(env_unset("A=B"));
}

TEST(Env, TextIsCutAtAnEmbeddedNul) {
    // The length 12 is needed: built from the literal alone, the string would already stop at the
    // NUL.
    ASSERT_TRUE(env_set("ABOUT_TEST_VAR", std::string("before\0after", 12)));
    EXPECT_EQ(env_get("ABOUT_TEST_VAR"), "before");
}

TEST(Env, WritersAndReadersOnTwoThreadsDoNotOverlap) {
    // Under the thread sanitizer this shows that every access takes the lock.
    std::thread writer([] {
        for (int i = 0; i < 2000; ++i) {
            env_set("ABOUT_TEST_RACE_" + std::to_string(i % 50), std::to_string(i));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const auto value = env_get("ABOUT_TEST_RACE_" + std::to_string(i % 50));
        // The writer stores i under the name i % 50, so name 7 may hold 7, 57 or 107, or nothing
        // yet. A remainder that differs would be a torn or misplaced value.
        EXPECT_TRUE(value.empty() || std::stoi(value) % 50 == i % 50);
    }
    writer.join();
}

} // namespace
} // namespace about
