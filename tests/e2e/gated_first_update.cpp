// Preloaded into the tool by a test: the first getpid of a thread other than
// the main one, which begins the updater's first update, waits until the test
// opens the FIFO named by ABOUT_TEST_GATE for writing. Until then the pid is
// not exported, and the main thread is still preparing the dialog.
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" pid_t getpid() {
    static std::atomic<bool> passed{false};
    const auto pid = static_cast<pid_t>(syscall(SYS_getpid));
    const char* gate = std::getenv("ABOUT_TEST_GATE");
    if (gate != nullptr && static_cast<pid_t>(syscall(SYS_gettid)) != pid &&
        !passed.exchange(true)) {
        close(open(gate, O_RDONLY | O_CLOEXEC));
    }
    return pid;
}
