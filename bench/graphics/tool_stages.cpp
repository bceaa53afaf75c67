// Preloaded into the tool by bench/start-breakdown: prints to a copy of the
// standard error it was started with, for each event of the start that libc
// can see, "event THREAD NAME MS", MS in milliseconds since BENCH_T0 (the
// CLOCK_MONOTONIC nanoseconds at which the script started the tool). THREAD
// is "main" or "thread-N" in the order the threads were made. The events:
// this library's load (every linked library is in by then), each thread's
// start and end, each dlopen's start and end, the shell test (system with no
// command), the "uname -m" shell (popen to pclose), the first host facts
// (uname, sysinfo, /proc/cpuinfo), the X connection, the FIFO made and the
// wait for its reader, and the dialog command's spawn. Only the tool's own
// process prints; its shells and the dialog inherit the preload and stay
// silent.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

int output = -1;
long long start_ns = 0;
std::atomic<int> threads_made{0};
thread_local int thread_number = 0; // 0: the main thread

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void event(const char* name, const char* detail = "") {
    if (output < 0) {
        return;
    }
    const int saved_errno = errno;
    char thread[16];
    if (thread_number == 0) {
        std::snprintf(thread, sizeof thread, "main");
    } else {
        std::snprintf(thread, sizeof thread, "thread-%d", thread_number);
    }
    dprintf(output, "event %s %s%s%s %.2f\n", thread, name, *detail != '\0' ? ":" : "", detail,
            static_cast<double>(now_ns() - start_ns) / 1e6);
    errno = saved_errno;
}

template <class Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

const char* base_name(const char* path) {
    if (path == nullptr) {
        return "(main program)";
    }
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

[[gnu::constructor]] void loaded() {
    // The shells and the dialog inherit the preload: only the tool prints.
    char self[256] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || std::strcmp(base_name(self), "about-this-computer") != 0) {
        return;
    }
    const char* t0 = std::getenv("BENCH_T0");
    start_ns = t0 != nullptr ? std::strtoll(t0, nullptr, 10) : now_ns();
    output = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    event("libraries-loaded");
}

struct thread_start {
    void* (*routine)(void*);
    void* argument;
    int number;
};

void* run_thread(void* opaque) {
    thread_start start = *static_cast<thread_start*>(opaque);
    delete static_cast<thread_start*>(opaque);
    thread_number = start.number;
    event("thread-begins");
    void* result = start.routine(start.argument);
    event("thread-ends");
    return result;
}

bool once(std::atomic<bool>& flag) {
    return !flag.exchange(true);
}

std::atomic<bool> first_uname{false}, first_sysinfo{false}, first_cpuinfo{false};

} // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                   void* argument) {
    static const auto real =
        next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    if (output < 0) {
        return real(thread, attributes, routine, argument);
    }
    auto* start = new thread_start{routine, argument, ++threads_made};
    char number[16];
    std::snprintf(number, sizeof number, "thread-%d", start->number);
    event("thread-create", number);
    const int result = real(thread, attributes, run_thread, start);
    if (result != 0) {
        delete start;
    }
    return result;
}

void* dlopen(const char* file, int mode) {
    static const auto real = next<void* (*)(const char*, int)>("dlopen");
    event("dlopen-begins", base_name(file));
    void* handle = real(file, mode);
    event("dlopen-ends", base_name(file));
    return handle;
}

int system(const char* command) {
    static const auto real = next<int (*)(const char*)>("system");
    event("system-begins", command == nullptr ? "(null)" : "command");
    const int result = real(command);
    event("system-ends");
    return result;
}

FILE* popen(const char* command, const char* mode) {
    static const auto real = next<FILE* (*)(const char*, const char*)>("popen");
    event("popen", command);
    return real(command, mode);
}

int pclose(FILE* stream) {
    static const auto real = next<int (*)(FILE*)>("pclose");
    const int result = real(stream);
    event("pclose");
    return result;
}

int uname(struct utsname* name) {
    static const auto real = next<int (*)(struct utsname*)>("uname");
    if (once(first_uname)) {
        event("first-uname");
    }
    return real(name);
}

int sysinfo(struct sysinfo* info) {
    static const auto real = next<int (*)(struct sysinfo*)>("sysinfo");
    const int result = real(info);
    if (once(first_sysinfo)) {
        event("first-sysinfo");
    }
    return result;
}

int mkfifo(const char* path, mode_t mode) {
    static const auto real = next<int (*)(const char*, mode_t)>("mkfifo");
    const int result = real(path, mode);
    event("mkfifo");
    return result;
}

int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    // The updater's wait for a reader: the FIFO reopened for writing.
    const bool fifo_wait =
        std::strncmp(path, "/proc/self/fd/", 14) == 0 && (flags & O_ACCMODE) == O_WRONLY;
    if (fifo_wait) {
        event("fifo-wait-begins");
    }
    if (std::strcmp(path, "/proc/cpuinfo") == 0 && once(first_cpuinfo)) {
        event("cpuinfo");
    }
    const int result = real(path, flags, mode);
    if (fifo_wait) {
        event("fifo-wait-ends");
    }
    return result;
}

int connect(int socket, const struct sockaddr* address, socklen_t length) {
    static const auto real = next<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
    const bool x11 =
        address != nullptr && address->sa_family == AF_UNIX &&
        std::strstr(reinterpret_cast<const sockaddr_un*>(address)->sun_path + 1, "X11") != nullptr;
    const int result = real(socket, address, length);
    if (x11) {
        event("x-connected");
    }
    return result;
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    static const auto real =
        next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                     const posix_spawnattr_t*, char* const[], char* const[])>("posix_spawn");
    event("dialog-command", path);
    return real(pid, path, actions, attributes, argv, envp);
}
}
