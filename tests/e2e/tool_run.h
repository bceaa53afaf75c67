// Runs the built tool as a user would, with a stand-in dialog program that
// records what it is given and reads the live pipe when told to.
#pragma once

#include "report/report.h"
#include "support/read_to_end.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace about::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline const std::string tool_path = TOOL_PATH;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> split_at_nul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(bytes.substr(start, end - start));
    }
    return parts;
}

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline std::string pipe_path_of(pid_t pid) {
    return "/tmp/IMGUI_DIALOG_PIPE_" + std::to_string(pid);
}

inline bool path_exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// True when the text is made of report lines: labels in report order, each
// line ended by a line feed.
inline bool is_report(const std::string& text) {
    std::size_t label = 0, start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            return false;
        }
        const std::string_view line(text.data() + start, end - start);
        while (label < report_rows &&
               line.substr(0, report_labels[label].size()) != report_labels[label]) {
            ++label;
        }
        if (label == report_rows) {
            return false;
        }
        ++label;
        start = end + 1;
    }
    return !text.empty();
}

// The labels of the report's lines, in order.
inline std::vector<std::string> report_line_labels(const std::string& text) {
    std::vector<std::string> labels;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        labels.push_back(text.substr(start, text.find(": ", start) - start));
    }
    return labels;
}

// A directory holding a stand-in `quillbox`. It records its arguments, its
// environment and its signal state, then follows FAKE_DIALOG_STEPS: "read"
// reads one message from the pipe, "peek" opens the pipe and closes it at once,
// "sleep=S" sleeps, "wait" waits until quit() is called.
class fake_dialog {
  public:
    fake_dialog() {
        const std::string script = dir() + "/quillbox";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "dir='"
                              << dir()
                              << "'\n"
                                 R"(printf '%s\0' "$@" > "$dir/args"
/usr/bin/env -0 > "$dir/environment"
if [ -r /proc/$$/status ]; then
    while read -r key value; do
        case $key in SigBlk:|SigIgn:) echo "$key $value" ;; esac
    done < /proc/$$/status
fi > "$dir/signals"
pipe=/tmp/IMGUI_DIALOG_PIPE_$IMGUI_DIALOG_PID
n=0
echo $$ > "$dir/pid"
: > "$dir/started"
for step in $FAKE_DIALOG_STEPS; do
    case $step in
    read) n=$((n + 1)); /bin/cat "$pipe" > "$dir/message.$n" ;;
    peek) : < "$pipe" ;;
    sleep=*) /bin/sleep "${step#sleep=}" ;;
    wait) read -r _ < "$dir/quit" ;;
    esac
done
)";
        fs::permissions(script, fs::perms::owner_all);
        mkfifo((dir() + "/quit").c_str(), 0600);
    }

    const std::string& dir() const { return dir_.path(); }
    bool ran() const { return path_exists(dir() + "/args"); }
    bool started() const { return path_exists(dir() + "/started"); }
    std::vector<std::string> args() const { return split_at_nul(read_file(dir() + "/args")); }
    std::string message(int n) const { return read_file(dir() + "/message." + std::to_string(n)); }
    std::string signals() const { return read_file(dir() + "/signals"); }
    pid_t pid() const { return std::stoi(read_file(dir() + "/pid")); }

    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> variables;
        for (const auto& entry : split_at_nul(read_file(dir() + "/environment"))) {
            const auto equals = entry.find('=');
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        return variables;
    }

    // Ends a "wait" step; gives up after a few seconds when none comes.
    void quit() const {
        const std::string quit_path = dir() + "/quit";
        int fd = -1;
        wait_until(
            [&] {
                fd = open(quit_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            },
            5000ms);
        if (fd >= 0) {
            close(fd);
        }
    }

  private:
    temp_dir dir_;
};

struct run_options {
    std::string program = tool_path;
    std::vector<std::string> args;
    // Changes to the test's own environment, in order; nullopt removes. DISPLAY
    // and the dialog's variables are removed first.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::string cwd;
    // Runs in the test once the tool's process id is known, before it starts.
    std::function<void(pid_t)> before_start;
    // Signals the tool is started with ignored, as a parent may leave them.
    std::vector<int> ignored_signals;
    // The tool's limit of open descriptors; 0 keeps the test's own.
    rlim_t open_files_limit = 0;
};

inline run_options with_dialog(const fake_dialog& dialog, const std::string& steps = "") {
    run_options options;
    const char* path = std::getenv("PATH");
    options.env = {{"PATH", dialog.dir() + ":" + (path ? path : "/usr/bin:/bin")},
                   {"FAKE_DIALOG_STEPS", steps}};
    options.cwd = dialog.dir();
    return options;
}

// The tool with the test hooks of gated_first_update.cpp preloaded; each
// does nothing until its variable is set.
inline run_options with_test_hooks(run_options options) {
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    options.env.push_back({"LD_PRELOAD", GATED_FIRST_UPDATE});
    // A sanitized tool accepts a library loaded before its runtime.
    options.env.push_back({"ASAN_OPTIONS", std::string(asan_options ? asan_options : "") +
                                               ":verify_asan_link_order=0"});
    return options;
}

// Holds the tool's first update (and so the pid and the pipe the main thread waits
// for) until release(); see gated_first_update.cpp.
class first_update_gate {
  public:
    first_update_gate() { mkfifo(path().c_str(), 0600); }

    run_options applied_to(run_options options) const {
        options = with_test_hooks(std::move(options));
        options.env.push_back({"ABOUT_TEST_GATE", path()});
        return options;
    }

    // Lets the first update go on; gives up after a few seconds.
    void release() const {
        int fd = -1;
        wait_until(
            [&] {
                fd = open(path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            },
            5000ms);
        if (fd >= 0) {
            close(fd);
        }
    }

  private:
    std::string path() const { return dir_.path() + "/gate"; }
    temp_dir dir_;
};

// The tool with every FIFO it makes made late (see gated_first_update.cpp).
inline run_options with_late_pipe(run_options options, int delay_ms) {
    options = with_test_hooks(std::move(options));
    options.env.push_back({"ABOUT_TEST_PIPE_DELAY_MS", std::to_string(delay_ms)});
    return options;
}

// The tool running in its own process group, its output captured in files.
class tool_process {
  public:
    explicit tool_process(const run_options& options) {
        std::vector<std::string> argv_text{options.program};
        argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            const std::string name = text.substr(0, equals);
            if (name != "DISPLAY" && name.rfind("IMGUI_", 0) != 0) {
                variables[name] = text.substr(equals + 1);
            }
        }
        for (const auto& [name, value] : options.env) {
            if (value) {
                variables[name] = *value;
            } else {
                variables.erase(name);
            }
        }
        std::vector<std::string> envp_text;
        for (const auto& [name, value] : variables) {
            envp_text.push_back(name + "=" + value);
        }
        std::vector<char*> argv, envp;
        for (auto& text : argv_text) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        for (auto& text : envp_text) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);

        const int out = open(out_path().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const int err = open(err_path().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        int go[2];
        if (pipe2(go, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2";
            return;
        }
        const std::string cwd = options.cwd.empty() ? output_.path() : options.cwd;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            char ready;
            close(go[1]);
            (void)!read(go[0], &ready, 1); // end of file: the test is done preparing
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            if (null > 0) {
                close(null);
            }
            dup2(out, 1);
            dup2(err, 2);
            if (chdir(cwd.c_str()) != 0) {
                _exit(126);
            }
            for (const int signal_number : options.ignored_signals) {
                signal(signal_number, SIG_IGN);
            }
            if (options.open_files_limit != 0) {
                const rlimit limit{options.open_files_limit, options.open_files_limit};
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                    _exit(125);
                }
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(go[0]);
        close(out);
        close(err);
        if (options.before_start) {
            options.before_start(pid_);
        }
        close(go[1]);
    }

    ~tool_process() {
        if (pid_ > 0 && !ended_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    tool_process(const tool_process&) = delete;
    tool_process& operator=(const tool_process&) = delete;

    pid_t pid() const { return pid_; }

    // Polls for the tool's end; false (and the tool killed) after the limit.
    bool wait(std::chrono::milliseconds limit = 5000ms) {
        const bool in_time = wait_until([&] { return poll(); }, limit);
        if (!in_time) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            ended_ = true;
        }
        return in_time;
    }

    // True once the tool has ended.
    bool poll() {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
        }
        return ended_;
    }

    bool exited_with_zero() const { return WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
    int status() const { return status_; }
    std::string out() const { return read_file(out_path()); }
    std::string err() const { return read_file(err_path()); }

  private:
    std::string out_path() const { return output_.path() + "/stdout"; }
    std::string err_path() const { return output_.path() + "/stderr"; }

    temp_dir output_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
};

// Whether unshare may make a namespace of the kind its flag names.
inline bool may_unshare(const std::string& flag) {
    run_options probe;
    probe.program = "/usr/bin/unshare";
    probe.args = {flag, "/bin/true"};
    tool_process run(probe);
    return run.wait() && run.exited_with_zero();
}

// Exit status of a setup script that could not do its part.
constexpr int setup_refused = 77;

// The tool started by bash in a mount namespace of its own, once `setup` has
// run there (it exits with setup_refused when it cannot).
inline run_options in_own_mount_namespace(run_options options, const std::string& setup) {
    options.program = "/usr/bin/unshare";
    options.args = {"-m", "/bin/bash", "-c", setup + "; exec \"$0\"", tool_path};
    return options;
}

inline bool setup_was_refused(const tool_process& tool) {
    return WIFEXITED(tool.status()) && WEXITSTATUS(tool.status()) == setup_refused;
}

// Status 0, nothing printed, no pipe left behind.
inline void expect_clean_end(tool_process& tool) {
    ASSERT_TRUE(tool.wait()) << "the tool did not end within 5 s";
    EXPECT_TRUE(tool.exited_with_zero()) << "status " << tool.status();
    EXPECT_EQ(tool.out(), "");
    EXPECT_EQ(tool.err(), "");
    EXPECT_FALSE(path_exists(pipe_path_of(tool.pid())));
}

// One report followed by exactly one NUL byte.
inline void expect_one_message(const std::string& message) {
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\0'), message.size() - 1) << "one NUL, at the end";
    EXPECT_TRUE(is_report(message.substr(0, message.size() - 1))) << message;
}

} // namespace about::test
