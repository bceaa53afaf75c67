#include "util/fs/path.h"

#include "util/env.h"
#include "util/fs/detail/path_forms.h"
#include "util/text.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>

namespace about {
namespace {

namespace stdfs = std::filesystem;

// How often one variable may be expanded within one call. Far above what a
// real path holds, low enough that a value referring to itself stops soon.
constexpr int expansions_per_name = 64;

// The platform sees texts up to their first NUL byte.
std::string cut_at_nul(const std::string& text) {
    const auto nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

// Collapses runs of "/" to one, keeping a leading "//" that is directly
// followed by a name (a distinct root on some systems).
std::string collapse_separators(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    if (text.size() > 2 && text[0] == '/' && text[1] == '/' && text[2] != '/') {
        out = "//";
        i = 2;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

void strip_trailing_separators(std::string& text) {
    text_trim_end(text, "/", 1);
}

void append_separator(std::string& text) {
    if (!text.empty() && text.back() != '/') {
        text.push_back('/');
    }
}

// Directory form of a path the system handed us (already absolute); it is
// not expanded, since its bytes are a real name and not a caller's text.
std::string system_directory_form(const std::string& absolute) {
    std::string text = collapse_separators(absolute);
    strip_trailing_separators(text);
    append_separator(text);
    return text;
}

stdfs::file_status status_of(const std::string& normalised, bool& ok) {
    std::error_code ec;
    const auto status = stdfs::status(normalised, ec);
    ok = !ec && stdfs::exists(status);
    return status;
}

} // namespace

std::string path_expand(const std::string& text) {
    std::string result = text;
    if (result.size() < 2 || result.find("${") == std::string::npos) {
        return result;
    }
    std::map<std::string, int> expanded;
    // Everything before `frozen` holds only references that stay as written;
    // after a substitution the scan restarts there, so references inside a
    // value (and ones the value forms with the text around it) are found.
    std::size_t frozen = 0;
    while (true) {
        const auto open = result.find("${", frozen);
        if (open == std::string::npos) {
            break;
        }
        const auto close = result.find('}', open + 2);
        if (close == std::string::npos) {
            break;
        }
        const std::string name = result.substr(open + 2, close - open - 2);
        bool substituted = false;
        if (!name.empty()) {
            const auto lock = env_lock();
            if (env_is_set(name) && expanded[name] < expansions_per_name) {
                ++expanded[name];
                result.replace(open, close - open + 1, env_get(name));
                substituted = true;
            }
        }
        if (!substituted) {
            frozen = close + 1;
        }
    }
    return result;
}

std::string fs_detail::normalize_expanded(const std::string& given) {
    const std::string expanded = collapse_separators(cut_at_nul(given));
    // The working directory is read for absolute paths too, so that a removed
    // working directory fails every path alike.
    std::error_code ec;
    const stdfs::path current = stdfs::current_path(ec);
    if (ec || current.empty()) {
        return {};
    }
    std::string text;
    if (!expanded.empty() && expanded[0] == '/') {
        text = expanded;
    } else {
        text = current.string();
        if (!expanded.empty()) {
            if (text.back() != '/') {
                text.push_back('/');
            }
            text += expanded;
        }
    }
    strip_trailing_separators(text);
    return text;
}

std::string path_normalize(const std::string& path) {
    return fs_detail::normalize_expanded(path_expand(cut_at_nul(path)));
}

std::string path_directory_form(const std::string& path) {
    std::string text = path_normalize(path);
    append_separator(text);
    return text;
}

bool file_exists(const std::string& path) {
    const std::string normalised = path_normalize(path);
    if (normalised.empty()) {
        return false;
    }
    bool ok = false;
    const auto status = status_of(normalised, ok);
    return ok && !stdfs::is_directory(status);
}

bool directory_exists(const std::string& path) {
    const std::string normalised = path_normalize(path);
    if (normalised.empty()) {
        return false;
    }
    bool ok = false;
    const auto status = status_of(normalised, ok);
    return ok && stdfs::is_directory(status);
}

std::string path_existing(const std::string& path) {
    if (directory_exists(path)) {
        return path_directory_form(path);
    }
    if (file_exists(path)) {
        return path_normalize(path);
    }
    return {};
}

std::string path_resolved(const std::string& path) {
    const std::string normalised = path_normalize(path);
    if (normalised.empty()) {
        return {};
    }
    std::error_code ec;
    const stdfs::path resolved = stdfs::weakly_canonical(normalised, ec);
    if (ec) {
        return {};
    }
    std::string text = resolved.string();
    bool ok = false;
    const auto status = status_of(text, ok);
    if (ok && stdfs::is_directory(status)) {
        return system_directory_form(text);
    }
    return text;
}

std::string directory_get_current() {
    std::error_code ec;
    const stdfs::path current = stdfs::current_path(ec);
    if (ec || current.empty()) {
        return {};
    }
    return system_directory_form(current.string());
}

bool directory_set_current(const std::string& path) {
    const std::string normalised = path_normalize(path);
    return !normalised.empty() && ::chdir(normalised.c_str()) == 0;
}

std::string directory_get_temporary() {
    std::string directory = "/tmp";
    {
        const auto lock = env_lock();
        for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
            if (env_is_set(name)) {
                directory = env_get(name);
                break;
            }
        }
    }
    return path_directory_form(directory);
}

} // namespace about
