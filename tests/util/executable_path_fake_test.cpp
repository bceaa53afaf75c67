// The executable-path helpers over a kernel whose answers the test chooses.
#include "fake_kernel.h"
#include "util/executable_path.h"

#include <gtest/gtest.h>

namespace about {
namespace {

TEST(ExecutablePathFake, AFailedKernelQueryGivesEmptyTexts) {
    fake::kernel().executable_result = -1;
    EXPECT_EQ(executable_path(), "");
    EXPECT_EQ(executable_directory(), "");
    EXPECT_EQ(executable_name(), "");
}

// The query itself succeeds here; the empty texts come from the later step that resolves the path,
// as no such file exists.
TEST(ExecutablePathFake, APathThatNoLongerResolvesGivesEmptyTexts) {
    fake::kernel().executable_result = 0;
    fake::kernel().executable_path = "/nonexistent-dir/about-this-computer";
    EXPECT_EQ(executable_path(), "");
    EXPECT_EQ(executable_name(), "");
}

TEST(ExecutablePathFake, AsksTheKernelOnEveryCall) {
    fake::kernel().executable_result = 0;
    // This has to be a path that exists on the machine, or resolving it would give an empty text.
    fake::kernel().executable_path = "/bin/sh";
    // Only the difference is checked, so calls counted before this point do not matter.
    const int before = fake::kernel().calls.executable_path;
    EXPECT_FALSE(executable_path().empty());
    EXPECT_FALSE(executable_path().empty());
    EXPECT_EQ(fake::kernel().calls.executable_path - before, 4); // length, then path, twice
}

} // namespace
} // namespace about
