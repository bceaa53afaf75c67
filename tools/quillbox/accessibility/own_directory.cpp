#include "accessibility/own_directory.h"

#include <climits>
#include <unistd.h>
#ifndef __linux__
#include <sys/auxv.h>
#endif

namespace about::quillbox {

std::optional<std::string> own_directory() {
    char path[PATH_MAX];
#ifdef __linux__
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return std::nullopt;
    }
    path[n] = '\0';
#else
    // FreeBSD: the path the kernel ran us from (its procfs has no self/exe,
    // and is not mounted by default).
    if (::elf_aux_info(AT_EXECPATH, path, sizeof path) != 0) {
        return std::nullopt;
    }
#endif
    std::string directory = path;
    if (directory.empty() || directory.front() != '/') {
        return std::nullopt;
    }
    const std::size_t slash = directory.rfind('/');
    directory.resize(slash == 0 ? 1 : slash);
    return directory;
}

} // namespace about::quillbox
