/*
 * Asks the kernel for the program's path, resolves it, and splits it into directory and name on
 * request.
 */
#include "util/executable_path.h"

#include "kernel/kernel.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace about {
namespace {

// Splits at the last "/": the directory keeps the separator.
std::pair<std::string, std::string> split_last_slash(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {path, path};
    }
    // "/usr/bin/tool" gives "/usr/bin/" and "tool"; joining the halves restores the path.
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

} // namespace

std::string executable_path() {
    std::size_t length = 0;
    // With no buffer, the call is made only for the length that sizes the vector below.
    if (kernel_executable_path(nullptr, &length) != 0) {
        return {};
    }
    std::vector<char> raw(length, '\0');
    if (length == 0 || kernel_executable_path(raw.data(), &length) != 0) {
        return {};
    }
    // Ensures a terminator for realpath; back() is valid because a zero length has already
    // returned.
    raw.back() = '\0';
    char resolved[PATH_MAX];
    if (realpath(raw.data(), resolved) == nullptr) {
        return {};
    }
    return resolved;
}

std::string executable_directory() {
    return split_last_slash(executable_path()).first;
}

std::string executable_name() {
    return split_last_slash(executable_path()).second;
}

} // namespace about
