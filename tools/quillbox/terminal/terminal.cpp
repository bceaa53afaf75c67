#include "terminal/terminal.h"

#include "core/pipe_reader.h"
#include "core/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

namespace about::quillbox {
namespace {

constexpr int poll_interval_ms = 100;
constexpr int tab_width = 8;

volatile std::sig_atomic_t caught_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stop_asked = 0; // Ctrl-Z
volatile std::sig_atomic_t continued = 0;

extern "C" void note_signal(int sig) {
    caught_signal = sig;
}

extern "C" void note_resize(int) {
    resized = 1;
}

extern "C" void note_stop(int) {
    stop_asked = 1;
}

extern "C" void note_continue(int) {
    continued = 1;
}

void put(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

struct terminal_size {
    int columns = 80, rows = 24;
};

terminal_size size_of_terminal() {
    terminal_size size;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
        if (ws.ws_col > 0) {
            size.columns = ws.ws_col;
        }
        if (ws.ws_row > 0) {
            size.rows = ws.ws_row;
        }
    }
    return size;
}

// Calls `visit` with the bytes of each character of a UTF-8 text in turn.
template <class Visit>
void for_each_character(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xc0) == 0x80) {
            ++length;
        }
        visit(text.substr(i, length));
        i += length;
    }
}

// Columns one character takes: as the character-type locale says (two for
// most East Asian characters, none for a combining accent), and one where it
// knows no width, as in the C locale.
std::size_t character_columns(std::string_view character) {
    if (character.size() == 1) {
        return 1;
    }
    const auto lead = static_cast<unsigned char>(character[0]);
    auto code = static_cast<char32_t>(lead & (0x7f >> character.size()));
    for (const char c : character.substr(1)) {
        code = (code << 6) | (static_cast<unsigned char>(c) & 0x3f);
    }
    const int columns = ::wcwidth(static_cast<wchar_t>(code));
    return columns < 0 ? 1 : std::size_t(columns);
}

// Columns a row takes on the terminal.
std::size_t row_width(std::string_view row) {
    std::size_t width = 0;
    for_each_character(row, [&](std::string_view c) { width += character_columns(c); });
    return width;
}

// Cuts one line (without its line feed) into rows of at most `columns`
// columns; an empty line is one empty row. A wide character that would not
// fit at the end of a row starts the next, as a terminal puts it.
void wrap_line(std::string_view line, std::size_t columns, std::vector<std::string>& rows) {
    std::string row;
    std::size_t width = 0;
    const auto put = [&](std::string_view character, std::size_t character_width) {
        if (width > 0 && width + character_width > columns) {
            rows.push_back(std::move(row));
            row.clear();
            width = 0;
        }
        row += character;
        width += character_width;
    };
    for_each_character(line, [&](std::string_view c) {
        if (c == "\t") {
            // Expanded here: a tab's width depends on where the terminal
            // would put it, which wrapping by hand has to know.
            const std::size_t stop = tab_width - width % tab_width;
            for (std::size_t n = 0; n < stop; ++n) {
                put(" ", 1);
            }
        } else {
            put(c, character_columns(c));
        }
    });
    rows.push_back(std::move(row));
}

std::string lines_hidden_notice(std::size_t hidden) {
    // Appended piece by piece: GCC 12 at -O3 takes "(" + std::string for an
    // overlapping copy and stops a -Werror build (a false -Wrestrict).
    std::string notice = "(";
    notice += std::to_string(hidden);
    notice += hidden == 1 ? " line does" : " lines do";
    notice += " not fit; live values; Enter or q closes)";
    return notice;
}

// The longest start of a text that takes at most `width` columns.
std::string cut_to_width(std::string text, std::size_t width) {
    std::size_t used = 0, kept = 0;
    bool full = false;
    for_each_character(text, [&](std::string_view c) {
        const std::size_t columns = character_columns(c);
        full = full || used + columns > width;
        if (!full) {
            used += columns;
            kept += c.size();
        }
    });
    text.resize(kept);
    return text;
}

// Puts the terminal into a mode that hands over single keys without echo and
// puts everything back when it goes, whichever way the loop ends.
class key_mode {
  public:
    key_mode() {
        ok_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
        enter();
    }
    ~key_mode() { leave(); }
    // Also again after a stop: the shell has put its own settings back.
    void enter() {
        if (!ok_) {
            return;
        }
        termios keys = saved_;
        keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        // Started in the background, we stop here until brought to the
        // foreground, and being continued interrupts the call.
        while (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0 && errno == EINTR) {
        }
        put("\x1b[?25l"); // the cursor would flicker over the redrawn text
    }
    void leave() {
        if (!ok_) {
            return;
        }
        put("\x1b[?25h");
        // Ctrl-Z stops a caller of ours at once, and its shell may take the
        // terminal back before we are done here; SIGTTOU would then stop us
        // with the terminal still in our mode.
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, &old);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;

  private:
    termios saved_{};
    bool ok_ = false;
};

// No SA_RESTART: the wait for a key ends at once, so the display follows the
// terminal's new size and a signal is answered within a moment.
void catch_signal(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
}

// What a caller has us ignore stays ignored.
void catch_unless_ignored(int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        catch_signal(sig, handler);
    }
}

void catch_ending_signals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        catch_signal(sig, note_signal);
    }
    // The rest of those that end a program by default.
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ}) {
        catch_unless_ignored(sig, note_signal);
    }
    catch_signal(SIGWINCH, note_resize);
    catch_signal(SIGCONT, note_continue);
    // Ctrl-Z stops us only once the terminal is the shell's again.
    catch_unless_ignored(SIGTSTP, note_stop);
}

// Stops as Ctrl-Z asked, with the terminal as the shell expects it meanwhile.
void stop_for_shell(key_mode& keys) {
    keys.leave();
    put("\r\n"); // the shell's notice starts below the display
    std::signal(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    // Here again once continued.
    catch_signal(SIGTSTP, note_stop);
}

// Reads the keys typed so far; true when one of them ends the display.
bool closing_key_typed() {
    char keys[64];
    const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
    if (n == 0) {
        return true; // the terminal went away
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (keys[i] == '\n' || keys[i] == '\r' || keys[i] == 'q' || keys[i] == 'Q') {
            return true;
        }
    }
    return false;
}

class live_display {
  public:
    explicit live_display(const std::string& text) { show(text); }
    // The prompt that follows starts below the display.
    ~live_display() { put("\r\n"); }
    live_display(const live_display&) = delete;
    live_display& operator=(const live_display&) = delete;

    // Draws the display anew where the cursor is, leaving the old one: after a
    // stop, the shell has written below it.
    void restart() {
        frame_.clear();
        show(shown_);
    }

    void show(const std::string& text) {
        const terminal_size size = size_of_terminal();
        std::vector<std::string> frame = live_frame(text, size.columns, size.rows);
        // The old frame as it lies now: a narrower terminal has rewrapped it.
        const std::size_t previous = frame_rows(frame_, size.columns);
        put(redraw_bytes(frame, std::min<std::size_t>(previous, std::size_t(size.rows)),
                         size.columns));
        frame_ = std::move(frame);
        shown_ = text;
    }
    const std::string& shown() const { return shown_; }

  private:
    std::vector<std::string> frame_;
    std::string shown_;
};

int run_live(const std::string& pid, const std::string& text) {
    pipe_reader reader(live_pipe_path(pid));
    catch_ending_signals();
    {
        key_mode keys;
        live_display display(text);
        // Started in the background, we were stopped before the first frame:
        // it is drawn after that, once.
        continued = 0;
        while (caught_signal == 0) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&in, 1, poll_interval_ms);
            if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR)) && closing_key_typed()) {
                break;
            }
            if (stop_asked) {
                stop_asked = 0;
                stop_for_shell(keys);
            }
            if (continued) {
                continued = 0;
                keys.enter();
                display.restart();
            }
            if (resized) {
                resized = 0;
                display.show(display.shown());
            }
            if (auto message = reader.poll(); message && *message != display.shown()) {
                display.show(*message);
            }
        }
    }
    // Ended by a signal: by its default action, so the caller sees how.
    if (caught_signal != 0) {
        end_by_signal(caught_signal);
    }
    return 0;
}

} // namespace

std::string terminal_form(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const bool control = (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f;
            out += control ? '?' : text[i];
            continue;
        }
        const std::size_t length = byte >= 0xc2 && byte <= 0xdf   ? 2
                                   : byte >= 0xe0 && byte <= 0xef ? 3
                                   : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                                  : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        }
        if (whole) {
            // Not a longer form than needed (ESC as e0 80 9b), not a UTF-16
            // surrogate, not past U+10FFFF: a lax decoder would act on those.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            whole = !(byte == 0xe0 && second < 0xa0) && !(byte == 0xf0 && second < 0x90) &&
                    !(byte == 0xed && second > 0x9f) && !(byte == 0xf4 && second > 0x8f);
        }
        if (!whole) {
            // A byte outside any character: as a C1 control (0x80 to 0x9f) it
            // would act on a terminal that reads 8-bit controls, and any other
            // takes a column that the layout cannot count.
            out += '?';
            continue;
        }
        // U+0080 to U+009F, the C1 controls, are 0xc2 0x80 to 0xc2 0x9f.
        const bool c1 = byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (c1) {
            out += '?';
        } else {
            out.append(text.substr(i, length));
        }
        i += length - 1;
    }
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    return out;
}

std::vector<std::string> live_frame(std::string_view text, int columns, int rows) {
    const auto width = std::size_t(columns > 0 ? columns : 80);
    const auto height = std::size_t(rows > 0 ? rows : 24);
    const std::string body = terminal_form(text);
    std::vector<std::string> frame;
    std::size_t lines = 0, shown = 0;
    bool full = false;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find('\n', start); // terminal_form ends every line
        ++lines;
        if (!full) {
            std::vector<std::string> line_rows;
            wrap_line(std::string_view(body).substr(start, end - start), width, line_rows);
            // Whole lines only, above the last row.
            if (frame.size() + line_rows.size() < height) {
                frame.insert(frame.end(), line_rows.begin(), line_rows.end());
                ++shown;
            } else {
                full = true;
            }
        }
        start = end + 1;
    }
    // One column short of the edge: a row that fills it leaves the cursor
    // waiting to wrap, and clearing from there erases its last character.
    const std::string last = shown == lines ? std::string("(live values; Enter or q closes)")
                                            : lines_hidden_notice(lines - shown);
    frame.push_back(cut_to_width(last, width - 1));
    return frame;
}

std::string redraw_bytes(const std::vector<std::string>& frame, std::size_t previous_rows,
                         int columns) {
    std::string out = "\r";
    if (previous_rows > 1) {
        out += "\x1b[" + std::to_string(previous_rows - 1) + "A";
    }
    for (std::size_t i = 0; i < frame.size(); ++i) {
        out += frame[i];
        if (i + 1 == frame.size()) {
            break;
        }
        if (row_width(frame[i]) < std::size_t(columns)) {
            out += "\x1b[K";
        }
        out += "\r\n";
    }
    out += "\x1b[J";
    return out;
}

std::size_t frame_rows(const std::vector<std::string>& frame, int columns) {
    const auto width = std::size_t(columns > 0 ? columns : 80);
    std::size_t rows = 0;
    for (const auto& row : frame) {
        rows += std::max<std::size_t>(1, (row_width(row) + width - 1) / width);
    }
    return rows;
}

int run_terminal(const dialog_settings& settings, const std::string& text) {
    const bool interactive = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (interactive && settings.live_pid) {
        return run_live(*settings.live_pid, text);
    }
    // A file or a pipe gets the bytes as given. A terminal would act on the
    // control sequences a message may hold (retitle it, move its cursor), so
    // it gets them as ?, and a final line feed so that its prompt starts on a
    // line of its own.
    put(::isatty(STDOUT_FILENO) ? terminal_form(text) : text);
    return 0;
}

} // namespace about::quillbox
