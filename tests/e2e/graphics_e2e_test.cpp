// The whole tool on a real X server with Mesa: what the graphics attempt may
// change for the dialog, and a context that the display refuses.
#include "support/gl_refusals.h"
#include "tool_run.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace about::test {
namespace {

std::string display() {
    const char* value = std::getenv("DISPLAY");
    return value != nullptr ? value : "";
}

bool has_gpu_line(const std::string& report) {
    return report.find("GPU ") != std::string::npos;
}

// The dialog's environment as it recorded it, without the entries that differ
// from run to run or with the display itself.
std::string comparable_environment(const fake_dialog& dialog) {
    std::string kept;
    for (const auto& entry : split_at_nul(read_file(dialog.dir() + "/environment"))) {
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("IMGUI_DIALOG_PID=", 0) != 0) {
            kept.append(entry).push_back('\0');
        }
    }
    return kept;
}

// Runs the tool on the display, with the settings, and a dialog that reads
// once: it must end cleanly and show a report with its host lines, which is
// returned.
std::string report_shown(const std::string& on_display,
                         const std::vector<std::pair<std::string, std::string>>& settings) {
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.env.emplace_back("DISPLAY", on_display);
    options.env.insert(options.env.end(), settings.begin(), settings.end());
    tool_process tool(options);
    expect_clean_end(tool);
    if (!dialog.ran()) {
        ADD_FAILURE() << "no dialog shown";
        return {};
    }
    const std::string report = dialog.args().at(1);
    EXPECT_TRUE(is_report(report)) << report;
    EXPECT_NE(report.find("CPU PROCESSOR: "), std::string::npos) << report;
    expect_one_message(dialog.message(1));
    return report;
}

// The attempt quiets SDL and Xlib through variables of its own; the dialog
// must get the environment exactly as a run without graphics gives it, the
// user's values of those variables included, set or not.
TEST(Graphics, TheDialogGetsTheEnvironmentAsARunWithoutGraphicsGivesIt) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const std::vector<std::pair<std::string, std::optional<std::string>>> user_settings[] = {
        {{"XCOMPOSEFILE", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
        {{"XCOMPOSEFILE", "/home/someone/.XCompose"},
         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
         {"LP_NUM_THREADS", "4"}},
        {{"XCOMPOSEFILE", ""}, {"SDL_VIDEODRIVER", "wayland"}},
    };
    for (const auto& settings : user_settings) {
        SCOPED_TRACE(settings.front().second.value_or("(unset)"));
        const fake_dialog dialog;
        std::string environment[2];
        for (const bool with_display : {false, true}) {
            run_options options = with_dialog(dialog);
            options.env.insert(options.env.end(), settings.begin(), settings.end());
            if (with_display) {
                options.env.emplace_back("DISPLAY", display());
            }
            tool_process tool(options);
            expect_clean_end(tool);
            ASSERT_TRUE(dialog.ran());
            EXPECT_EQ(has_gpu_line(dialog.args().at(1)), with_display);
            environment[with_display] = comparable_environment(dialog);
        }
        EXPECT_FALSE(environment[0].empty());
        EXPECT_EQ(environment[1], environment[0]);
    }
}

// GLX refusing the context comes as an X error, whose default handler ends
// the program with status 1 before any dialog; a driver that cannot load
// makes Mesa print. The report must come without its GPU lines, quietly.
TEST(Graphics, AContextTheDisplayRefusesOnlyLeavesTheGpuLinesOut) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const auto settings = gl_refusals();
    ASSERT_FALSE(settings.empty()) << "no setting makes glxinfo fail here";
    for (const auto& [name, value] : settings) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(has_gpu_line(report_shown(display(), {{name, value}})));
    }
}

// Mesa and LLVM need more address space than such a limit leaves; the X
// error or failed allocation that follows must not end the tool either.
TEST(Graphics, AnAddressSpaceTooSmallForTheDriverOnlyLeavesTheGpuLinesOut) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.env.emplace_back("DISPLAY", display());
    options.before_start = [](pid_t pid) {
        const rlimit limit{128 << 20, 128 << 20};
        ASSERT_EQ(prlimit(pid, RLIMIT_AS, &limit, nullptr), 0);
    };
    tool_process tool(options);
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran());
    const std::string report = dialog.args().at(1);
    EXPECT_TRUE(is_report(report)) << report;
    EXPECT_FALSE(has_gpu_line(report)) << report;
    expect_one_message(dialog.message(1));
}

// A listening socket for a free display number ":<number>", or -1. An abstract
// socket is where a client looks first, and binding it tells that the number
// is free.
int listen_on_free_display(int* number) {
    for (int candidate = 900; candidate < 1000; ++candidate) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(candidate);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        name.copy(address.sun_path + 1, name.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 4) == 0) {
            *number = candidate;
            return fd;
        }
        close(fd);
    }
    return -1;
}

// A display that passes its clients through to the shared X server and breaks
// each connection once its client has sent `cut` bytes, as a server that ends
// or a forwarded connection that drops would.
class breaking_display {
  public:
    breaking_display(const std::string& server, std::size_t cut) : cut_(cut) {
        server_path_ = "/tmp/.X11-unix/X" + server.substr(1, server.find('.') - 1);
        listener_ = listen_on_free_display(&number_);
        if (listener_ >= 0 && pipe2(stop_, O_CLOEXEC) == 0) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~breaking_display() {
        if (thread_.joinable()) {
            close(stop_[1]);
            thread_.join();
            close(stop_[0]);
        }
        if (listener_ >= 0) {
            close(listener_);
        }
    }
    breaking_display(const breaking_display&) = delete;
    breaking_display& operator=(const breaking_display&) = delete;

    bool ready() const { return thread_.joinable(); }
    std::string name() const { return ":" + std::to_string(number_); }

  private:
    // False once the stop came.
    bool wait_for(int fd) const {
        pollfd fds[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(fds, 2, -1) > 0 && fds[1].revents == 0;
    }

    int connect_to_server() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        server_path_.copy(address.sun_path, sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // Each client in a thread of its own: a program may hold one connection
    // while it opens another.
    void serve() {
        std::vector<std::thread> connections;
        while (wait_for(listener_)) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            connections.emplace_back([this, client] {
                if (const int server = connect_to_server(); server >= 0) {
                    pass_through(client, server);
                    close(server);
                }
                close(client);
            });
        }
        for (auto& connection : connections) {
            connection.join();
        }
    }

    void pass_through(int client, int server) const {
        std::size_t sent = 0;
        char chunk[65536];
        for (;;) {
            pollfd fds[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 3, -1) <= 0 || fds[2].revents != 0) {
                return;
            }
            for (int from = 0; from < 2; ++from) {
                if (fds[from].revents == 0) {
                    continue;
                }
                const ssize_t got = read(fds[from].fd, chunk, sizeof chunk);
                if (got <= 0) {
                    return;
                }
                std::size_t size = static_cast<std::size_t>(got);
                const bool last = from == 0 && sent + size >= cut_;
                if (from == 0) {
                    size = std::min(size, cut_ - sent);
                    sent += size;
                }
                if (write(fds[1 - from].fd, chunk, size) != static_cast<ssize_t>(size) || last) {
                    return;
                }
            }
        }
    }

    std::size_t cut_;
    std::string server_path_;
    int listener_ = -1;
    int number_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// Xlib ends a program whose connection breaks (status 1) unless the handler
// it calls never returns; the tool must still show its report and end cleanly.
TEST(Graphics, AConnectionThatBreaksDuringTheAttemptOnlyLeavesTheGpuLinesOut) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    for (const std::size_t cut : {1, 40, 400, 2000, 5000, 8000}) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const breaking_display broken(display(), cut);
        ASSERT_TRUE(broken.ready()) << "no free display number";
        report_shown(broken.name(), {});
    }
}

// While the report is made, the tool may wait on a display that never answers
// (a server stopped, a forwarded connection stalled); a stop signal must still
// end it, as it ends the tool everywhere else. The listener's backlog takes the
// connection; nothing ever answers it.
TEST(Graphics, AStopSignalEndsAToolHeldUpByADisplayThatNeverAnswers) {
    int number = -1;
    const int silent = listen_on_free_display(&number);
    ASSERT_GE(silent, 0) << "no free display number";
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal_number));
        const fake_dialog dialog;
        run_options options = with_dialog(dialog, "read");
        options.env.emplace_back("DISPLAY", ":" + std::to_string(number));
        tool_process tool(options);
        pollfd waiting{silent, POLLIN, 0};
        ASSERT_EQ(poll(&waiting, 1, 5000), 1) << "the tool did not connect";
        const int connection = accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_EQ(kill(tool.pid(), signal_number), 0);
        ASSERT_TRUE(tool.wait()) << "the tool did not end within 5 s";
        close(connection);
        EXPECT_TRUE(WIFSIGNALED(tool.status()) && WTERMSIG(tool.status()) == signal_number)
            << "status " << tool.status();
        EXPECT_FALSE(dialog.ran());
        EXPECT_EQ(tool.out(), "");
        EXPECT_EQ(tool.err(), "");
        EXPECT_FALSE(tool.left_its_pipe());
    }
    close(silent);
}

// The first process of a pid namespace (a container's) is not ended by the
// default action of a signal; the tool ends all the same, with status 0.
TEST(Graphics, AStopSignalEndsAToolHeldUpByADisplayAlsoAsTheFirstProcessOfANamespace) {
    ABOUT_SKIP_IF(why_no_namespace("-fp --mount-proc"));
    int number = -1;
    const int silent = listen_on_free_display(&number);
    ASSERT_GE(silent, 0) << "no free display number";
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.env.emplace_back("DISPLAY", ":" + std::to_string(number));
    options.program = "/usr/bin/unshare";
    options.args = {"-fp", "--mount-proc", tool_path};
    tool_process unshare(options);
    pollfd waiting{silent, POLLIN, 0};
    if (poll(&waiting, 1, 5000) != 1) {
        close(silent);
        FAIL() << "the tool did not connect: " << unshare.err();
    }
    const int connection = accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
    const std::string unshare_task = "/proc/" + std::to_string(unshare.pid());
    const pid_t tool_pid =
        std::stoi(read_file(unshare_task + "/task/" + std::to_string(unshare.pid()) + "/children"));
    ASSERT_EQ(kill(tool_pid, SIGTERM), 0);
    const bool ended = unshare.wait();
    close(connection);
    close(silent);
    ASSERT_TRUE(ended) << "the tool did not end within 5 s";
    EXPECT_TRUE(unshare.exited_with_zero()) << "status " << unshare.status() << unshare.err();
    EXPECT_FALSE(dialog.ran());
}

// SDL is loaded only when the graphics probes run: a machine without it (or
// with a broken copy) still gets the report, as when SDL cannot start.
TEST(Graphics, WithoutTheSdlLibraryOnlyTheGpuLinesAreMissing) {
    ASSERT_FALSE(display().empty()) << "the test needs the shared X server";
    ABOUT_SKIP_IF(why_no_bind_mounts());
    const fake_dialog dialog;
    run_options options = with_dialog(dialog);
    options.env.emplace_back("DISPLAY", display());
    // Every copy of SDL the loader could find becomes an empty file.
    tool_process tool(in_own_mount_namespace(
        options, "hidden=0; for lib in $(ldconfig -p | awk '/libSDL[23][-.]/ { print $NF }'); do "
                 "mount --bind /dev/null \"$(readlink -f \"$lib\")\" 2>/dev/null && hidden=1; "
                 "done; [ $hidden = 1 ] || exit 77"));
    ASSERT_TRUE(tool.wait());
    if (setup_was_refused(tool)) {
        GTEST_SKIP() << "none of the SDL libraries that ldconfig -p names could be hidden";
    }
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran());
    const std::string report = dialog.args().at(1);
    EXPECT_TRUE(is_report(report)) << report;
    EXPECT_FALSE(has_gpu_line(report)) << report;
    EXPECT_EQ(dialog.environment().at("SDL_VIDEODRIVER"), "x11");
}

} // namespace
} // namespace about::test
