#include "driver/dialog_environment.h"
#include "support/fresh_process.h"
#include "util/env.h"
#include "util/executable_path.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace about {
namespace {

const std::vector<std::pair<std::string, std::string>> expected_defaults = {
    {"IMGUI_DIALOG_THEME", "2"},
    {"IMGUI_TEXT_COLOR_0", "1"},
    {"IMGUI_TEXT_COLOR_1", "1"},
    {"IMGUI_TEXT_COLOR_2", "1"},
    {"IMGUI_HEAD_COLOR_0", "0.350000"},
    {"IMGUI_HEAD_COLOR_1", "0.550000"},
    {"IMGUI_HEAD_COLOR_2", "0.550000"},
    {"IMGUI_AREA_COLOR_0", "0.180000"},
    {"IMGUI_AREA_COLOR_1", "0.180000"},
    {"IMGUI_AREA_COLOR_2", "0.180000"},
    {"IMGUI_BODY_COLOR_0", "1"},
    {"IMGUI_BODY_COLOR_1", "1"},
    {"IMGUI_BODY_COLOR_2", "1"},
    {"IMGUI_POPS_COLOR_0", "0.070000"},
    {"IMGUI_POPS_COLOR_1", "0.070000"},
    {"IMGUI_POPS_COLOR_2", "0.070000"},
    {"IMGUI_DIALOG_CAPTION", "About this Computer"},
    {"IMGUI_DIALOG_PARENT", ""},
    {"IMGUI_DIALOG_WIDTH", "800"},
    {"IMGUI_FONT_SIZE", "20"},
};

TEST(ApplyDialogDefaults, FillsEveryUnsetVariable) {
    test::in_fresh_process([] {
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
            std::string expected = value;
            for (const auto& [chosen_name, chosen_value] : chosen) {
                if (chosen_name == name) {
                    expected = chosen_value;
                }
            }
            EXPECT_EQ(env_get(name), expected) << name;
        }
        EXPECT_TRUE(env_is_set("IMGUI_DIALOG_CAPTION"));
    });
}

TEST(ExtendedSearchPath, AppendsTheDirectoryWithoutAnEmptyEntry) {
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extended_search_path(c.path, c.directory), c.expected)
            << "PATH \"" << c.path << "\", directory \"" << c.directory << "\"";
    }
}

TEST(ExtendSearchPath, AppendsThisProgramsDirectory) {
    test::in_fresh_process([] {
        std::string directory = executable_directory();
        ASSERT_FALSE(directory.empty());
        directory.pop_back();
        env_set("PATH", "/usr/bin:/bin");
        extend_search_path();
        EXPECT_EQ(env_get("PATH"), "/usr/bin:/bin:" + directory);

        // Without a search path the standard utilities must still be found.
        const std::string standard = system_search_path();
        EXPECT_NE(standard.find("/bin"), std::string::npos) << standard;
        env_set("PATH", "");
        extend_search_path();
        EXPECT_EQ(env_get("PATH"), standard + ":" + directory);
        env_unset("PATH");
        extend_search_path();
        EXPECT_EQ(env_get("PATH"), standard + ":" + directory);
    });
}

} // namespace
} // namespace about
