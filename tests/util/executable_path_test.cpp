/*
 * Runs a small helper program under several spellings of its path and compares what it prints with
 * the path the file system resolves. The helper's place comes from the PRINT_EXECUTABLE macro, so
 * the build has to define it as a string.
 */
#include "support/command.h"
#include "support/temp_dir.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace about {
namespace {

namespace fs = std::filesystem;

const std::string program = PRINT_EXECUTABLE;

std::string facts_when_run_as(const std::string& command) {
    return test::command_output("'" + command + "'");
}

// The three lines are the path, its directory with the slash kept, and the name: "/a/b" gives
// "/a/b", "/a/" and "b".
std::string expected_facts(const std::string& real) {
    const auto slash = real.rfind('/');
    return real + "\n" + real.substr(0, slash + 1) + "\n" + real.substr(slash + 1) + "\n";
}

TEST(ExecutablePath, IsTheResolvedPathHoweverTheProgramIsCalled) {
    const std::string real = fs::canonical(program).string();
    const test::temp_dir dir;
    const std::string link = dir.path() + "/quillbox";
    fs::create_symlink(real, link);
    // For /usr/bin/prog this spells /usr/bin/.//../bin//prog, the same file with a dot, a parent
    // step and doubled slashes to resolve.
    const std::string dotted = fs::path(real).parent_path().string() + "/.//../" +
                               fs::path(real).parent_path().filename().string() + "//" +
                               fs::path(real).filename().string();

    EXPECT_EQ(facts_when_run_as(program), expected_facts(real));
    EXPECT_EQ(facts_when_run_as(link), expected_facts(real)); // the link's name does not count
    EXPECT_EQ(facts_when_run_as(dotted), expected_facts(real));
}

TEST(ExecutablePath, AProgramInTheRootDirectory) {
    // Needs write access to "/", as root in CI.
    const std::string copy = "/about-print-executable-test";
    // With an error code the copy reports a refusal instead of throwing, so the test can skip.
    std::error_code error;
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
    if (error) {
        GTEST_SKIP() << "cannot write to /: " << error.message();
    }
    EXPECT_EQ(facts_when_run_as(copy), copy + "\n/\nabout-print-executable-test\n");
    fs::remove(copy);
}

} // namespace
} // namespace about
