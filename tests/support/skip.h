// Why a test cannot run on this machine, found out before the test does
// anything, so that it skips at once and names the true cause:
//
//     ABOUT_SKIP_IF(why_no_namespace("-m"));
//     ABOUT_SKIP_IF(why_missing("/bin/mount", "mount"));
//     ABOUT_SKIP_IF(why_not_root("to give a FIFO to another user"));
//
// Each why_* answers "" when the test can go on. The scripts' counterpart is
// tests/support/skip.sh.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace about::test {

// Skips the test, with the reason, unless the reason is empty.
#define ABOUT_SKIP_IF(reason_text)                                                                 \
    if (const std::string about_skip_reason_ = (reason_text); about_skip_reason_.empty()) {        \
    } else                                                                                         \
        GTEST_SKIP() << about_skip_reason_

// "" when unshare can make the namespaces its flags ask for (as "-m" or
// "-fp --mount-proc"); otherwise unshare's own complaint, with what it means.
inline std::string why_no_namespace(const std::string& unshare_flags) {
    const std::string unshare = "/usr/bin/unshare";
    if (access(unshare.c_str(), X_OK) != 0) {
        return "no namespace of its own: " + unshare + " is missing (util-linux)";
    }
    FILE* probe = popen((unshare + " " + unshare_flags + " /bin/true 2>&1").c_str(), "r");
    if (probe == nullptr) {
        return "no namespace of its own: cannot start " + unshare;
    }
    std::string complaint;
    char chunk[512];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, probe)) > 0;) {
        complaint.append(chunk, got);
    }
    const int status = pclose(probe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "";
    }
    while (!complaint.empty() && complaint.back() == '\n') {
        complaint.pop_back();
    }
    std::string reason = "no namespace of its own (unshare " + unshare_flags + "): " + complaint;
    if (complaint.find("cannot change root filesystem propagation") != std::string::npos) {
        reason += " (/ is not a mount point here, as in a plain chroot)";
    } else if (complaint.find("Operation not permitted") != std::string::npos) {
        reason += geteuid() == 0 ? " (root without CAP_SYS_ADMIN, as in a container)"
                                 : " (it needs root)";
    }
    return reason;
}

// "" when the program is there to run; otherwise which package brings it.
inline std::string why_missing(const std::string& program, const std::string& package) {
    return access(program.c_str(), X_OK) == 0
               ? ""
               : program + " is missing (Debian package " + package + ")";
}

// "" as root; otherwise that the test needs root, and what for.
inline std::string why_not_root(const std::string& what_for) {
    return geteuid() == 0 ? "" : "needs root " + what_for;
}

// The copies of a program on the standard path (confstr's _CS_PATH, which a
// shell searches when PATH is unset), as an installed package leaves them.
inline std::vector<std::string> installed_copies(const std::string& program) {
    std::string standard(confstr(_CS_PATH, nullptr, 0), '\0');
    confstr(_CS_PATH, standard.data(), standard.size());
    standard.resize(standard.size() - 1);
    std::vector<std::string> copies;
    std::size_t start = 0;
    while (start <= standard.size()) {
        std::size_t end = standard.find(':', start);
        if (end == std::string::npos) {
            end = standard.size();
        }
        const std::string candidate = standard.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            copies.push_back(candidate);
        }
        start = end + 1;
    }
    return copies;
}

} // namespace about::test
