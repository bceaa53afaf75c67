// The live pipe as a reader sees it, and what the tool does with whatever it
// finds at the pipe's path.
#include "tool_run.h"

#include <grp.h>
#include <pwd.h>

namespace about::test {
namespace {

using clock_type = std::chrono::steady_clock;

TEST(Pipe, EachOpenGetsOneCompleteReportAboutEveryHalfSecond) {
    const fake_dialog dialog;
    tool_process tool(with_dialog(dialog, "wait"));
    const std::string path = pipe_path_of(tool.pid());
    ASSERT_TRUE(wait_until([&] { return dialog.started(); }, 5000ms));

    clock_type::time_point last_end;
    for (int i = 0; i < 4; ++i) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string message;
        char chunk[4096];
        clock_type::time_point first_byte;
        for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) {
            if (message.empty()) {
                first_byte = clock_type::now();
            }
            message.append(chunk, static_cast<std::size_t>(got));
        }
        close(fd);
        expect_one_message(message);
        if (i > 0) {
            // An update begins half a second after the previous one ended:
            // not sooner, and not much later (a composition takes milliseconds).
            EXPECT_GE(first_byte - last_end, 450ms);
            EXPECT_LT(first_byte - last_end, 1500ms);
        }
        last_end = clock_type::now();
    }
    dialog.quit();
    expect_clean_end(tool);
}

// The dialog is started only once the pipe is there: one that opens it as
// soon as it starts gets the report, however busy the machine.
TEST(Pipe, IsThereWhenTheDialogStarts) {
    const fake_dialog dialog;
    tool_process tool(with_late_pipe(with_dialog(dialog, "read"), 300));
    expect_clean_end(tool);
    ASSERT_TRUE(dialog.ran());
    expect_one_message(dialog.message(1));
}

TEST(Pipe, IsCreatedAgainAfterItWasRemoved) {
    const fake_dialog dialog;
    tool_process tool(with_dialog(dialog, "wait"));
    const std::string path = pipe_path_of(tool.pid());
    ASSERT_TRUE(wait_until([&] { return dialog.started(); }, 5000ms));

    expect_one_message(read_one_open(path));
    // Removed during the pause that follows a message.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(wait_until([&] { return path_exists(path); }, 3000ms));
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    expect_one_message(read_one_open(path));
    dialog.quit();
    expect_clean_end(tool);
}

// Something planted at the pipe's path before the tool starts, and a way to
// tell afterwards whether the tool wrote to it.
struct planted {
    const char* name;
    std::function<bool(const std::string& path, const std::string& scratch)> plant;
    std::function<void(const std::string& scratch)> check;
};

int kept_fd = -1; // the planted file or foreign FIFO, still open for the check

// Runs the tool with c planted at its pipe's path, then checks that the tool
// ran as usual and that c.check finds what was planted untouched.
void expect_never_written(const planted& c) {
    SCOPED_TRACE(c.name);
    const fake_dialog dialog;
    const temp_dir scratch;
    run_options options = with_dialog(dialog, "sleep=1.3");
    bool planted_it = false;
    std::string path;
    options.before_start = [&](pid_t pid) {
        path = pipe_path_of(pid);
        planted_it = c.plant(path, scratch.path());
    };
    tool_process tool(options);
    EXPECT_TRUE(planted_it) << "could not plant it";
    ASSERT_TRUE(tool.wait());
    EXPECT_TRUE(tool.exited_with_zero());
    EXPECT_EQ(tool.out(), "");
    EXPECT_EQ(tool.err(), "");
    if (planted_it) {
        c.check(scratch.path());
    }
    if (kept_fd >= 0) {
        close(kept_fd);
        kept_fd = -1;
    }
    std::error_code ignored;
    fs::remove(path, ignored);
}

TEST(Pipe, WhatIsNotOurOwnFifoIsNeverWritten) {
    const planted cases[] = {
        {"a link to a file",
         [](const std::string& path, const std::string& scratch) {
             std::ofstream(scratch + "/target") << "keep";
             return symlink((scratch + "/target").c_str(), path.c_str()) == 0;
         },
         [](const std::string& scratch) { EXPECT_EQ(read_file(scratch + "/target"), "keep"); }},
        {"a link to nothing",
         [](const std::string& path, const std::string& scratch) {
             return symlink((scratch + "/missing").c_str(), path.c_str()) == 0;
         },
         [](const std::string& scratch) { EXPECT_FALSE(path_exists(scratch + "/missing")); }},
        {"a regular file",
         [](const std::string& path, const std::string&) {
             std::ofstream(path) << "keep";
             kept_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
             return kept_fd >= 0;
         },
         [](const std::string&) {
             char bytes[16] = {};
             EXPECT_EQ(pread(kept_fd, bytes, sizeof bytes, 0), 4);
             EXPECT_STREQ(bytes, "keep");
             struct stat info {};
             fstat(kept_fd, &info);
             EXPECT_EQ(info.st_size, 4);
         }},
        {"a directory",
         [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700) == 0; },
         [](const std::string&) {}},
    };
    for (const auto& c : cases) {
        expect_never_written(c);
    }
}

TEST(Pipe, AnotherUsersFifoIsNeverWritten) {
    // Giving a FIFO to another user needs root; CI runs as root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "not checked without root: another user's FIFO";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to give the FIFO to";
    const planted foreign_fifo = {
        "another user's FIFO",
        [nobody](const std::string& path, const std::string&) {
            if (mkfifo(path.c_str(), 0666) != 0 ||
                chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                return false;
            }
            chmod(path.c_str(), 0666);
            // A reader is there all along: a write would stay in the pipe.
            kept_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            return kept_fd >= 0;
        },
        [](const std::string&) {
            char byte;
            EXPECT_EQ(read(kept_fd, &byte, 1), 0) << "the FIFO holds data";
        }};
    expect_never_written(foreign_fifo);
}

// A FIFO of ours left at the path (by an earlier process with this pid) is
// taken as the pipe, and so removed at exit.
TEST(Pipe, AStaleFifoOfOurOwnIsUsedAndRemoved) {
    const fake_dialog dialog;
    run_options options = with_dialog(dialog, "read");
    options.before_start = [](pid_t pid) { mkfifo(pipe_path_of(pid).c_str(), 0600); };
    tool_process tool(options);
    expect_clean_end(tool);
    expect_one_message(dialog.message(1));
}

// Once the tool's FIFO is gone, another user (or this one) may put something of
// theirs at the free name. The tool, root's too, removes only its own FIFO.
void expect_not_removed_at_exit(const char* name,
                                const std::function<bool(const std::string&)>& plant) {
    SCOPED_TRACE(name);
    const fake_dialog dialog;
    tool_process tool(with_dialog(dialog, "wait"));
    const std::string path = pipe_path_of(tool.pid());
    ASSERT_TRUE(wait_until([&] { return dialog.started() && path_exists(path); }, 5000ms));
    // The updater keeps waiting on the removed FIFO, not on what replaced it.
    ASSERT_EQ(unlink(path.c_str()), 0);
    struct stat planted {};
    const bool planted_it = plant(path) && lstat(path.c_str(), &planted) == 0;
    EXPECT_TRUE(planted_it) << "could not plant it";
    dialog.quit();
    ASSERT_TRUE(tool.wait());
    EXPECT_TRUE(tool.exited_with_zero()) << tool.status();
    if (planted_it) {
        struct stat left {};
        EXPECT_EQ(lstat(path.c_str(), &left), 0) << "removed";
        EXPECT_EQ(left.st_ino, planted.st_ino);
    }
    unlink(path.c_str());
}

TEST(Pipe, WhatTookThePipesPlaceIsNotRemovedAtExit) {
    const std::pair<const char*, std::function<bool(const std::string&)>> cases[] = {
        {"a file", [](const std::string& path) { return bool(std::ofstream(path) << "keep"); }},
        {"a link", [](const std::string& path) { return symlink("/", path.c_str()) == 0; }},
        {"a FIFO of this user",
         [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
    };
    for (const auto& [name, plant] : cases) {
        expect_not_removed_at_exit(name, plant);
    }
}

TEST(Pipe, AnotherUsersFifoInThePipesPlaceIsNotRemovedAtExit) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "not checked without root: another user's FIFO";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to give the FIFO to";
    expect_not_removed_at_exit("another user's FIFO", [nobody](const std::string& path) {
        return mkfifo(path.c_str(), 0600) == 0 &&
               chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    });
}

} // namespace
} // namespace about::test
