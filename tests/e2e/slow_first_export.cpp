// Preloaded into the tool by a test: the first getpid of a thread other than
// the main one, which begins the updater's first update, takes 300 ms. A main
// thread that did not wait for the pid export would start the dialog first.
#include <atomic>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern "C" pid_t getpid() {
    static std::atomic<bool> delayed{false};
    const auto pid = static_cast<pid_t>(syscall(SYS_getpid));
    if (static_cast<pid_t>(syscall(SYS_gettid)) != pid && !delayed.exchange(true)) {
        const timespec pause{0, 300000000};
        nanosleep(&pause, nullptr);
    }
    return pid;
}
