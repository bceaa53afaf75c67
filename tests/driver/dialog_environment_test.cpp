/*
 * Checks the environment prepared for the dialog: defaults that fill only unset variables, and a
 * PATH that gains the program's own directory. The joining of PATH is tested on plain strings;
 * tests that change variables do so inside in_fresh_process, and each sets or clears what it
 * depends on before the call.
 */
#include "driver/dialog_environment.h"
#include "support/dialog_defaults.h"
#include "support/fresh_process.h"
#include "util/env.h"
#include "util/executable_path.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace about {
namespace {

using test::expected_defaults;

TEST(ApplyDialogDefaults, FillsEveryUnsetVariable) {
    test::in_fresh_process([] {
        // Variables inherited from whoever started the tests would otherwise hide a default that
        // is not applied.
        for (const auto& [name, value] : expected_defaults) {
            env_unset(name);
        }
        apply_dialog_defaults();
        for (const auto& [name, value] : expected_defaults) {
            EXPECT_TRUE(env_is_set(name)) << name;
            EXPECT_EQ(env_get(name), value) << name;
        }
    });
}

TEST(ApplyDialogDefaults, KeepsWhatTheUserSetEvenWhenEmpty) {
    test::in_fresh_process([] {
        for (const auto& [name, value] : expected_defaults) {
            env_unset(name);
        }
        const std::vector<std::pair<std::string, std::string>> chosen = {
            {"IMGUI_DIALOG_CAPTION", ""},
            {"IMGUI_DIALOG_PARENT", "0x4a00007"},
            {"IMGUI_HEAD_COLOR_1", "0.9"},
            {"IMGUI_FONT_SIZE", " 13 "},
        };
        for (const auto& [name, value] : chosen) {
            env_set(name, value);
        }
        apply_dialog_defaults();
        for (const auto& [name, value] : expected_defaults) {
            // A chosen value replaces the default in the expectation, byte for byte:
            // IMGUI_FONT_SIZE must still be " 13 " with both blanks.
            std::string expected = value;
            for (const auto& [chosen_name, chosen_value] : chosen) {
                if (chosen_name == name) {
                    expected = chosen_value;
                }
            }
            EXPECT_EQ(env_get(name), expected) << name;
        }
        // The caption is expected to be empty, so this adds that the variable still exists and
        // does not merely read as empty.
        EXPECT_TRUE(env_is_set("IMGUI_DIALOG_CAPTION"));
    });
}

TEST(ExtendedSearchPath, AppendsTheDirectoryAsOneEntryWithoutAnEmptyOne) {
    // Trailing slashes go, but "/" alone stays. An empty path gets no leading colon, since an
    // empty PATH entry means the working directory. A directory already listed is appended again.
    const struct {
        std::string path, directory, expected;
    } cases[] = {
        {"/usr/bin:/bin", "/opt/tool/bin/", "/usr/bin:/bin:/opt/tool/bin"},
        {"/usr/bin:/bin", "/opt/tool/bin//", "/usr/bin:/bin:/opt/tool/bin"},
        {"/usr/bin:/opt/tool/bin", "/opt/tool/bin/", "/usr/bin:/opt/tool/bin:/opt/tool/bin"},
        {"", "/opt/tool/bin/", "/opt/tool/bin"},
        {"/usr/bin", "/", "/usr/bin:/"},
        {"", "/", "/"},
        {"/usr/bin", "", "/usr/bin"},
        {"", "", ""},
        // A colon would split the directory into two entries.
        {"/usr/bin", "/opt/tool:bin/", "/usr/bin"},
        {"", "/opt/a:/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extended_search_path(c.path, c.directory), c.expected)
            << "PATH \"" << c.path << "\", directory \"" << c.directory << "\"";
    }
}

TEST(ExtendSearchPath, AppendsThisProgramsDirectory) {
    test::in_fresh_process([] {
        std::string directory = executable_directory();
        // pop_back on an empty string is undefined, so this must stop the test first.
        ASSERT_FALSE(directory.empty());
        // The directory's last character is its slash, which the PATH entry does not have.
        directory.pop_back();
        env_set("PATH", "/usr/bin:/bin");
        extend_search_path();
        EXPECT_EQ(env_get("PATH"), "/usr/bin:/bin:" + directory);

        // Without a search path the standard utilities must still be found.
        const std::string standard = system_search_path();
        // The checks below take standard as their expectation, so it is tested by itself first.
        EXPECT_NE(standard.find("/bin"), std::string::npos) << standard;
        env_set("PATH", "");
        extend_search_path();
        EXPECT_EQ(env_get("PATH"), standard + ":" + directory);
        // Clears the result of the call before, which would otherwise be extended again; an unset
        // PATH must give the same as an empty one.
        env_unset("PATH");
        extend_search_path();
        EXPECT_EQ(env_get("PATH"), standard + ":" + directory);
    });
}

} // namespace
} // namespace about
