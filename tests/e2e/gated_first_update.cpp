// Preloaded into the tool by a test: the first getpid of a thread other than
// the main one, which begins the updater's first update, waits until the test
// opens the FIFO named by ABOUT_TEST_GATE for writing. Until then the pid is
// not exported, and the main thread is still preparing the dialog.
//
// With ABOUT_TEST_PIPE_DELAY_MS set, every FIFO the tool makes is made that
// many milliseconds late, as on a machine too busy to run the updater soon.
//
// With ABOUT_TEST_NO_THREADS set, no thread can be started, as under a limit
// of processes that the user has reached.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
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

extern "C" int mkfifo(const char* path, mode_t mode) {
    const char* delay = std::getenv("ABOUT_TEST_PIPE_DELAY_MS");
    if (delay != nullptr) {
        const long ms = std::atol(delay);
        const timespec pause{ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
    return static_cast<int>(syscall(SYS_mknodat, AT_FDCWD, path, mode | S_IFIFO, 0));
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    if (std::getenv("ABOUT_TEST_NO_THREADS") != nullptr) {
        return EAGAIN;
    }
    using create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next(thread, attributes, start, argument);
}
