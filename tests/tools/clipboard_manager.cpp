// clipboard_manager FILE: stands in for a desktop's clipboard manager, which
// Xvfb lacks. It owns CLIPBOARD_MANAGER, and when a program asks it to save
// the clipboard (SAVE_TARGETS) it fetches the clipboard as UTF8_STRING,
// writes the bytes to FILE, answers that they are saved, and ends. It prints
// "ready" once it owns the selection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <string>

namespace {

// Fetches the clipboard's text through our own window's property.
bool fetch_clipboard(Display* d, Window w, std::string& text) {
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom into = XInternAtom(d, "SAVED", False);
    XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
    XEvent event;
    do {
        XNextEvent(d, &event);
    } while (event.type != SelectionNotify);
    if (event.xselection.property == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &left, &data) != Success) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: clipboard_manager FILE\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        return 1;
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    const Atom save_targets = XInternAtom(d, "SAVE_TARGETS", False);
    XSetSelectionOwner(d, manager, w, CurrentTime);
    if (XGetSelectionOwner(d, manager) != w) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    while (true) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != SelectionRequest) {
            continue;
        }
        const XSelectionRequestEvent request = event.xselectionrequest;
        std::string text;
        const bool saved = request.selection == manager && request.target == save_targets &&
                           fetch_clipboard(d, w, text);
        if (saved) {
            if (std::FILE* f = std::fopen(argv[1], "wb")) {
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
            }
        }
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = saved ? request.property : None;
        reply.xselection.time = request.time;
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XSync(d, False);
        if (saved) {
            break;
        }
    }
    XCloseDisplay(d);
    return 0;
}
