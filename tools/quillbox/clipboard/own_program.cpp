#include "clipboard/own_program.h"

#include <fcntl.h>
#include <unistd.h>
#ifndef __linux__
#include <climits>
#include <sys/auxv.h>

extern "C" char** environ;
#endif

namespace about::quillbox {
namespace {

#ifndef __linux__
// The executable, opened at start: FreeBSD does not mount /proc by default,
// and its procfs has no self/exe. Held, it stays the same file whatever is
// put at its path later.
int own_program_fd = -1;
#endif

// Closes every descriptor from 3 on but `kept` (-1: none).
void close_all_but(int kept) {
    if (kept > 3) {
        ::close_range(3, unsigned(kept - 1), 0);
    }
    ::close_range(kept >= 3 ? unsigned(kept + 1) : 3U, ~0U, 0);
}

} // namespace

void hold_own_program() {
#ifndef __linux__
    char path[PATH_MAX];
    // The path the kernel ran us from, absolute.
    if (own_program_fd < 0 && ::elf_aux_info(AT_EXECPATH, path, sizeof path) == 0) {
        own_program_fd = ::open(path, O_EXEC | O_CLOEXEC);
    }
#endif
}

void start_own_helper(const char* const argv[], int input) {
    if (::fork() != 0) {
        ::_exit(0);
    }
    ::setsid();
    // Started from a dialog whose working directory is on a removable disk
    // or a network share, the helper would keep it busy for its whole life.
    // Should even that fail, the text is still better kept than lost.
    [[maybe_unused]] const int entered = ::chdir("/");
    ::dup2(input, STDIN_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    auto* const args = const_cast<char* const*>(argv);
#ifdef __linux__
    // No pipe, socket or display of the dialog stays open.
    close_all_but(-1);
    // The kernel's link to the running program, which holds even when its
    // file has been removed or replaced ("... (deleted)" in readlink).
    ::execv("/proc/self/exe", args);
#else
    // The held descriptor is close-on-exec: it goes with the exec.
    close_all_but(own_program_fd);
    if (own_program_fd >= 0) {
        ::fexecve(own_program_fd, args, environ);
    }
#endif
    ::_exit(127);
}

} // namespace about::quillbox
