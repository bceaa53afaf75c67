// first_map: prints "ready" once it listens on $DISPLAY, then, when the first
// top-level window is mapped there, the CLOCK_MONOTONIC time of that moment in
// nanoseconds, and ends. Times a dialog's window from outside the dialog.
#include <X11/Xlib.h>
#include <cstdio>
#include <ctime>

int main() {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        std::fprintf(stderr, "first_map: no display\n");
        return 1;
    }
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
    std::printf("ready\n");
    std::fflush(stdout);
    XEvent event;
    do {
        XNextEvent(x, &event);
    } while (event.type != MapNotify);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    XCloseDisplay(x);
    return 0;
}
