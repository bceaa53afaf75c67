#include "terminal.h"

#include "pipe_reader.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace about::quillbox {
namespace {

constexpr int poll_interval_ms = 100;
constexpr std::string_view hint = "(live values; Enter or q closes)\n";

volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int sig) {
    caught_signal = sig;
}

void put(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

int terminal_columns() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

// Puts the terminal into a mode that hands over single keys without echo and
// puts everything back when it goes, whichever way the loop ends.
class key_mode {
  public:
    key_mode() {
        ok_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!ok_)
            return;
        termios keys = saved_;
        keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
        put("\x1b[?25l"); // the cursor would flicker over the redrawn text
    }
    ~key_mode() {
        if (!ok_)
            return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        put("\x1b[?25h");
    }
    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;

  private:
    termios saved_{};
    bool ok_ = false;
};

void catch_ending_signals() {
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(sig, &sa, nullptr);
}

// Re-raises a caught signal with its default action, so the caller sees how
// we ended.
void die_of_caught_signal() {
    const int sig = caught_signal;
    if (sig == 0)
        return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Reads the keys typed so far; true when one of them ends the display.
bool closing_key_typed() {
    char keys[64];
    const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
    if (n == 0)
        return true; // the terminal went away
    for (ssize_t i = 0; i < n; ++i) {
        if (keys[i] == '\n' || keys[i] == '\r' || keys[i] == 'q' || keys[i] == 'Q')
            return true;
    }
    return false;
}

class live_display {
  public:
    explicit live_display(const std::string& text) { show(text); }

    void show(const std::string& text) {
        std::string out;
        if (rows_ > 0)
            out = "\r\x1b[" + std::to_string(rows_) + "A\x1b[J";
        const std::string body = terminal_form(text);
        const int columns = terminal_columns();
        rows_ = terminal_rows(body, columns) + terminal_rows(hint, columns);
        out += body;
        out += hint;
        put(out);
        shown_ = text;
    }
    const std::string& shown() const { return shown_; }

  private:
    std::size_t rows_ = 0;
    std::string shown_;
};

int run_live(const std::string& pid, const std::string& text) {
    pipe_reader reader(live_pipe_path(pid));
    catch_ending_signals();
    {
        key_mode keys;
        live_display display(text);
        while (caught_signal == 0) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&in, 1, poll_interval_ms);
            if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR)) && closing_key_typed())
                break;
            if (auto message = reader.poll(); message && *message != display.shown())
                display.show(*message);
        }
    }
    die_of_caught_signal();
    return 0;
}

} // namespace

std::string terminal_form(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f ? '?' : c;
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::size_t terminal_rows(std::string_view text, int columns) {
    if (columns <= 0)
        columns = 80;
    std::size_t rows = 0;
    std::size_t width = 0; // columns used by the current line
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            rows += width == 0 ? 1 : (width + columns - 1) / columns;
            width = 0;
        } else if (c == '\t') {
            width += 8 - width % 8;
        } else if ((byte & 0xc0) != 0x80) { // one column per character, not per byte
            ++width;
        }
    }
    if (width > 0)
        rows += (width + columns - 1) / columns;
    return rows;
}

int run_terminal(const dialog_settings& settings, const std::string& text) {
    const bool interactive = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (interactive && settings.live_pid)
        return run_live(*settings.live_pid, text);
    // Elsewhere the bytes go out as given; a terminal also gets a final line
    // feed so that its prompt starts on a line of its own.
    const bool ends_open = !text.empty() && text.back() != '\n';
    put(ends_open && ::isatty(STDOUT_FILENO) ? text + '\n' : text);
    return 0;
}

} // namespace about::quillbox
