#include "driver/dialog_environment.h"

#include "util/env.h"
#include "util/executable_path.h"
#include "util/text.h"

#include <array>
#include <unistd.h>
#include <utility>

namespace about {
namespace {

// Written out rather than formatted, so that no locale can change a byte.
constexpr std::array<std::pair<const char*, const char*>, 20> dialog_defaults = {{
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
}};

} // namespace

void apply_dialog_defaults() {
    for (const auto& [name, value] : dialog_defaults) {
        if (!env_is_set(name)) {
            env_set(name, value);
        }
    }
}

std::string extended_search_path(const std::string& path, const std::string& directory) {
    std::string entry = directory;
    text_trim_end(entry, "/", 1);
    // A colon would make it two entries, the second relative to wherever the
    // tool was started (or empty: the working directory itself).
    if (entry.empty() || entry.find(':') != std::string::npos) {
        return path;
    }
    return path.empty() ? entry : path + ":" + entry;
}

std::string system_search_path() {
    const std::size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), size);
    path.pop_back();
    return path;
}

void extend_search_path() {
    const auto lock = env_lock();
    std::string path = env_get("PATH");
    // The tool's own shell commands (such as "uname -m") still need the
    // standard utilities when the caller gave no search path.
    if (path.empty()) {
        path = system_search_path();
    }
    env_set("PATH", extended_search_path(path, executable_directory()));
}

} // namespace about
