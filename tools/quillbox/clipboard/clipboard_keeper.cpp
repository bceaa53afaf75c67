#include "clipboard/clipboard_keeper.h"

#include "clipboard/own_program.h"
#include "core/command_line.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace about::quillbox {
namespace {

using keeper_clock = std::chrono::steady_clock;

// How long the dialog waits for a keeper to own the clipboard, and a keeper
// for the clipboard manager to take the text.
constexpr int keeper_start_ms = 3000;
constexpr std::chrono::seconds handover_time{5};
// Far beyond any report; a length past it is not from a dialog of ours.
constexpr std::size_t max_text = 16 << 20;

// The dialog's end of the socket to its keeper: the keeper learns that the
// dialog has ended when it closes (however quillbox ends).
int keeper_socket = -1;

// --- The dialog's side ---------------------------------------------------------

bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a keeper that died must not take the dialog with it.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += std::size_t(n);
    }
    return true;
}

bool keeper_says_ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, keeper_start_ms);
    } while (ready < 0 && errno == EINTR);
    char answer = 0;
    return ready > 0 && ::read(fd, &answer, 1) == 1 && answer == '1';
}

// --- The keeper's side -----------------------------------------------------------

std::optional<std::string> read_text(int fd) {
    // The dialog sends the length in decimal, a line feed, then the text.
    std::string header;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        if (c < '0' || c > '9' || header.size() > 9) {
            return std::nullopt;
        }
        header += c;
    }
    if (c != '\n' || header.empty() || std::stoull(header) > max_text) {
        return std::nullopt;
    }
    std::string text(std::stoull(header), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        got += std::size_t(n);
    }
    return text;
}

struct atoms {
    Atom clipboard, manager, save_targets, targets, multiple, timestamp, utf8, text,
        text_plain_utf8, atom_pair, save_property;
};

atoms intern_atoms(Display* d) {
    const auto a = [d](const char* name) { return XInternAtom(d, name, False); };
    return {a("CLIPBOARD"),
            a("CLIPBOARD_MANAGER"),
            a("SAVE_TARGETS"),
            a("TARGETS"),
            a("MULTIPLE"),
            a("TIMESTAMP"),
            a("UTF8_STRING"),
            a("TEXT"),
            a("text/plain;charset=utf-8"),
            a("ATOM_PAIR"),
            a("QUILLBOX_SAVE")};
}

struct keeper {
    Display* display = nullptr;
    Window window = None;
    atoms atom{};
    Time owned_since = CurrentTime;
    std::string text;
    std::size_t max_property = 0; // bytes one property change may carry
};

// A server timestamp for taking the selection: the time of a property change
// on our own window.
Time server_time(Display* d, Window w, Atom property) {
    XChangeProperty(d, w, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(d, w, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// Puts one target's value on the requestor's property; false when we cannot.
bool convert(const keeper& k, Window requestor, Atom target, Atom property) {
    const atoms& a = k.atom;
    if (target == a.targets) {
        const Atom list[] = {a.targets,         a.multiple, a.timestamp, a.utf8,
                             a.text_plain_utf8, a.text,     XA_STRING};
        XChangeProperty(k.display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), int(std::size(list)));
        return true;
    }
    if (target == a.timestamp) {
        const long time = long(k.owned_since);
        XChangeProperty(k.display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        return true;
    }
    const bool textual =
        target == a.utf8 || target == a.text_plain_utf8 || target == a.text || target == XA_STRING;
    // A text too big for one request would need the incremental protocol;
    // reports are far smaller.
    if (!textual || k.text.size() > k.max_property) {
        return false;
    }
    // The bytes go out as given; only their label follows the request.
    const Atom type = target == XA_STRING ? XA_STRING : a.utf8;
    XChangeProperty(k.display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(k.text.data()), int(k.text.size()));
    return true;
}

// MULTIPLE: the property holds (target, property) pairs; a pair we cannot
// convert gets None as its property.
bool convert_multiple(const keeper& k, Window requestor, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(k.display, requestor, property, 0, 1024, False, k.atom.atom_pair, &type,
                           &format, &count, &left, &data) != Success ||
        format != 32 || !data) {
        if (data) {
            XFree(data);
        }
        return false;
    }
    std::vector<Atom> pairs(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    XFree(data);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == k.atom.multiple || !convert(k, requestor, pairs[i], pairs[i + 1])) {
            pairs[i + 1] = None;
        }
    }
    XChangeProperty(k.display, requestor, property, k.atom.atom_pair, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
    return true;
}

void answer(const keeper& k, const XSelectionRequestEvent& request) {
    // Clients of old leave the property out and mean the target's name.
    const Atom property = request.property == None ? request.target : request.property;
    bool done = false;
    if (request.selection == k.atom.clipboard &&
        (request.time == CurrentTime || request.time >= k.owned_since)) {
        done = request.target == k.atom.multiple
                   ? convert_multiple(k, request.requestor, property)
                   : convert(k, request.requestor, request.target, property);
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = done ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(k.display, request.requestor, False, NoEventMask, &reply);
}

bool take_clipboard(keeper& k) {
    k.display = XOpenDisplay(nullptr);
    if (!k.display) {
        return false;
    }
    // A requestor that vanished mid-answer must not end us.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    k.atom = intern_atoms(k.display);
    const long max_request = XExtendedMaxRequestSize(k.display) > 0
                                 ? XExtendedMaxRequestSize(k.display)
                                 : XMaxRequestSize(k.display);
    k.max_property = std::size_t(max_request) * 4 - 256;
    k.window = XCreateSimpleWindow(k.display, DefaultRootWindow(k.display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(k.display, k.window, PropertyChangeMask);
    k.owned_since = server_time(k.display, k.window, k.atom.save_property);
    XSetSelectionOwner(k.display, k.atom.clipboard, k.window, k.owned_since);
    return XGetSelectionOwner(k.display, k.atom.clipboard) == k.window;
}

// Asks the clipboard manager, if one runs, to take our text; true when asked.
bool ask_manager(const keeper& k) {
    if (XGetSelectionOwner(k.display, k.atom.manager) == None) {
        return false;
    }
    const Atom wanted[] = {k.atom.utf8, XA_STRING};
    XChangeProperty(k.display, k.window, k.atom.save_property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(wanted), int(std::size(wanted)));
    XConvertSelection(k.display, k.atom.manager, k.atom.save_targets, k.atom.save_property,
                      k.window, k.owned_since);
    XFlush(k.display);
    return true;
}

enum class phase { dialog_open, handing_over, keeping, finished };

phase on_event(const keeper& k, const XEvent& event, phase now) {
    switch (event.type) {
    case SelectionRequest:
        answer(k, event.xselectionrequest);
        return now;
    case SelectionClear:
        return phase::finished; // another program has the clipboard now
    case SelectionNotify:
        if (now == phase::handing_over && event.xselection.selection == k.atom.manager) {
            return event.xselection.property != None ? phase::finished : phase::keeping;
        }
        return now;
    default:
        return now;
    }
}

struct keeper_state {
    phase now = phase::dialog_open;
    keeper_clock::time_point deadline = keeper_clock::time_point::max();
};

void enter(keeper_state& state, phase next) {
    state.now = next;
    if (next == phase::handing_over) {
        state.deadline = keeper_clock::now() + handover_time;
    } else if (next == phase::keeping) {
        state.deadline = keeper_clock::now() + keeper_lifetime;
    }
}

void handle_events(const keeper& k, keeper_state& state) {
    while (state.now != phase::finished && XPending(k.display) > 0) {
        XEvent event;
        XNextEvent(k.display, &event);
        if (const phase next = on_event(k, event, state.now); next != state.now) {
            enter(state, next);
        }
    }
    XFlush(k.display);
}

int milliseconds_until(keeper_clock::time_point deadline) {
    if (deadline == keeper_clock::time_point::max()) {
        return -1;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - keeper_clock::now());
    return int(std::max<long long>(left.count(), 0) + 1);
}

// Waits for the display, the dialog's end or the deadline; false when the
// display went away.
bool wait_for_input(const keeper& k, keeper_state& state) {
    std::array<pollfd, 2> fds{pollfd{ConnectionNumber(k.display), POLLIN, 0},
                              pollfd{STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = state.now == phase::dialog_open ? 2 : 1;
    if (::poll(fds.data(), count, milliseconds_until(state.deadline)) < 0) {
        return errno == EINTR;
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) {
        return false;
    }
    char ignored[64];
    if (count == 2 && fds[1].revents && ::read(STDIN_FILENO, ignored, sizeof ignored) <= 0) {
        enter(state, ask_manager(k) ? phase::handing_over : phase::keeping); // the dialog ended
    }
    return true;
}

} // namespace

bool copy_through_keeper(const std::string& text) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        return false;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        // The process may have other threads: from here to the exec, only
        // async-signal-safe calls.
        const char* const argv[] = {"quillbox", keeper_argument, nullptr};
        start_own_helper(argv, channel[1]);
    }
    ::close(channel[1]);
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    const bool ready = middle > 0 &&
                       send_all(channel[0], std::to_string(text.size()) + '\n' + text) &&
                       keeper_says_ready(channel[0]);
    if (!ready) {
        ::close(channel[0]);
        return false;
    }
    // The earlier keeper has lost the clipboard to this one and is ending.
    if (keeper_socket >= 0) {
        ::close(keeper_socket);
    }
    keeper_socket = channel[0];
    return true;
}

int run_clipboard_keeper() {
    // Only a dialog starts a keeper, through a socket; typed at a terminal
    // the argument would otherwise wait for input.
    struct stat input {};
    if (::fstat(STDIN_FILENO, &input) != 0 || !S_ISSOCK(input.st_mode)) {
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    keeper k;
    auto text = read_text(STDIN_FILENO);
    if (!text) {
        return 1;
    }
    k.text = std::move(*text);
    if (!take_clipboard(k)) {
        return 1;
    }
    if (!send_all(STDIN_FILENO, "1")) {
        return 1;
    }

    keeper_state state;
    while (state.now != phase::finished) {
        handle_events(k, state);
        if (state.now == phase::finished) {
            break;
        }
        if (keeper_clock::now() >= state.deadline) {
            enter(state, state.now == phase::handing_over ? phase::keeping : phase::finished);
        } else if (!wait_for_input(k, state)) {
            break; // the display went away
        }
    }
    XCloseDisplay(k.display);
    return 0;
}

} // namespace about::quillbox
