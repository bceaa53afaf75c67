// The dialog variables and the exact default texts the tool writes, written
// out independently of the tool's own table.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace about::test {

inline const std::vector<std::pair<std::string, std::string>> expected_defaults = {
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

} // namespace about::test
