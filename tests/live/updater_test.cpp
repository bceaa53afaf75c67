#include "live/updater.h"
#include "report/report.h"
#include "support/fifo_events.h"
#include "support/fresh_process.h"
#include "support/read_to_end.h"
#include "util/env.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <string>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace about {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::read_one_open;
using test::wait_for_writer_closes;

std::string own_pipe_path() {
    return "/tmp/IMGUI_DIALOG_PIPE_" + std::to_string(getpid());
}

void wait_for_fifo(const std::string& path) {
    struct stat info {};
    for (int i = 0; i < 5000 && (lstat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)); ++i) {
        std::this_thread::sleep_for(1ms);
    }
}

void expect_one_report(const std::string& message) {
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.back(), '\0');
    EXPECT_EQ(message.find('\0'), message.size() - 1) << "exactly one NUL, at the end";
    EXPECT_EQ(message.rfind(report_labels[0], 0), 0u) << message;
}

void stop_and_join(std::thread& updater) {
    request_updater_stop();
    updater.join();
    remove_pipe();
}

TEST(Updater, ExportsItsOwnPidAndMakesThePipeBeforeTheMainThreadGoesOn) {
    test::in_fresh_process([] {
        env_set("IMGUI_DIALOG_PID", "1");
        std::thread updater(updater_loop);
        wait_for_first_pipe();
        EXPECT_EQ(env_get("IMGUI_DIALOG_PID"), std::to_string(getpid()));
        EXPECT_EQ(access(own_pipe_path().c_str(), F_OK), 0);
        stop_and_join(updater);
        EXPECT_EQ(pipe_path(), own_pipe_path());
        EXPECT_EQ(access(own_pipe_path().c_str(), F_OK), -1);
    });
}

TEST(Updater, CreatesAnOwnerOnlyFifo) {
    test::in_fresh_process([] {
        umask(0);
        std::thread updater(updater_loop);
        wait_for_fifo(own_pipe_path());
        struct stat info {};
        ASSERT_EQ(lstat(own_pipe_path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_uid, geteuid());
        stop_and_join(updater);
    });
}

// The file-creation mask is the user's: even one that takes the owner's own
// write permission away leaves a FIFO the updater can write to.
TEST(Updater, AnyUmaskLeavesAnOwnerOnlyFifoTheOwnerMayWrite) {
    for (const mode_t mask : {mode_t{0277}, mode_t{0777}, mode_t{0022}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        test::in_fresh_process([mask] {
            alarm(10); // a write that never comes fails the test
            umask(mask);
            std::thread updater(updater_loop);
            wait_for_first_pipe();
            struct stat info {};
            ASSERT_EQ(lstat(own_pipe_path().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0600u);
            expect_one_report(read_one_open(own_pipe_path()));
            stop_and_join(updater);
        });
    }
}

TEST(Updater, SendsOneReportAndOneNulPerOpen) {
    test::in_fresh_process([] {
        std::thread updater(updater_loop);
        wait_for_fifo(own_pipe_path());
        for (int i = 0; i < 3; ++i) {
            expect_one_report(read_one_open(own_pipe_path()));
        }
        stop_and_join(updater);
    });
}

// The stop may come at any point of an update: before the pipe exists, while
// the updater waits for a reader, or during its pause after a message.
TEST(Updater, StopsWhereverTheStopFindsIt) {
    for (const auto delay : {0us, 50us, 300us, 2000us, 30000us}) {
        for (const bool after_a_message : {false, true}) {
            test::in_fresh_process([&] {
                std::thread updater(updater_loop);
                wait_for_first_pipe();
                if (after_a_message) {
                    wait_for_fifo(own_pipe_path());
                    expect_one_report(read_one_open(own_pipe_path()));
                }
                std::this_thread::sleep_for(delay);
                stop_and_join(updater);
                EXPECT_EQ(access(own_pipe_path().c_str(), F_OK), -1);
            });
        }
    }
}

#ifdef __linux__
// These cases see the updater's waits and writes through what only Linux has:
// the threads' wait channels in /proc/self/task, inotify's close events and a
// pipe shrunk with F_SETPIPE_SZ. Elsewhere they are left out (FreeBSD 14 has
// neither inotify nor a wait channel per thread in a file).

// Ends the test process when a stop or a write hangs, which fails the test.
void fail_after(unsigned seconds) {
    alarm(seconds);
}

// Waits until some thread of this process is blocked in the open of a FIFO,
// waiting for the other end.
bool wait_for_thread_in_fifo_open() {
    for (int i = 0; i < 5000; ++i) {
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream wchan(task.path() / "wchan");
            std::string function;
            if (std::getline(wchan, function) && function == "wait_for_partner") {
                return true;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// The updater waits on the FIFO's inode, so a removed name is not made again
// (until the next update, which the stop prevents). What a user put at the free
// name since is not ours: neither written to nor removed.
TEST(Updater, StopsWhileWaitingOnAPipeThatWasRemoved) {
    test::in_fresh_process([] {
        fail_after(10);
        std::thread updater(updater_loop);
        wait_for_fifo(own_pipe_path());
        ASSERT_TRUE(wait_for_thread_in_fifo_open());
        ASSERT_EQ(unlink(own_pipe_path().c_str()), 0);
        ASSERT_EQ(mkfifo(own_pipe_path().c_str(), 0600), 0);
        const int planted = open(own_pipe_path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(planted, 0);

        stop_and_join(updater);
        char byte;
        EXPECT_EQ(read(planted, &byte, 1), -1) << "the planted FIFO holds data";
        struct stat info {};
        EXPECT_EQ(lstat(own_pipe_path().c_str(), &info), 0) << "the planted FIFO was removed";
        close(planted);
        unlink(own_pipe_path().c_str());
    });
}

// A reader that holds the pipe open but has stopped reading, the pipe full: each
// update is dropped whole, the stop still ends the updater at once, and once
// there is room again a whole message arrives.
TEST(Updater, AFullPipeDropsTheUpdateAndNeverHoldsUpTheStop) {
    test::in_fresh_process([] {
        fail_after(20);
        // Made by the test, so that it is full before the updater's first write;
        // the updater takes over a FIFO of its own user.
        const std::string path = own_pipe_path();
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        const int held = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(fcntl(held, F_SETPIPE_SZ, 4096), 4096);
        // Too little room left for any report, enough for a stray part of one.
        const std::string filler(4096 - 64, 'x');
        ASSERT_EQ(write(held, filler.data(), filler.size()), ssize_t(filler.size()));
        const int events = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(events, path.c_str(), IN_CLOSE_WRITE), 0);

        std::thread updater(updater_loop);
        ASSERT_TRUE(wait_for_writer_closes(events, 2)) << "the updater's write waits";
        int queued = 0;
        ioctl(held, FIONREAD, &queued);
        EXPECT_EQ(queued, int(filler.size())) << "part of a message went into the pipe";

        std::string drained(filler.size(), '\0');
        ASSERT_EQ(read(held, drained.data(), drained.size()), ssize_t(filler.size()));
        EXPECT_EQ(drained, filler);
        ASSERT_TRUE(wait_for_writer_closes(events, 1));
        std::string message(4096, '\0');
        const ssize_t got = read(held, message.data(), message.size());
        ASSERT_GT(got, 0);
        message.resize(std::size_t(got));
        expect_one_report(message);

        // Full again, with the updater about to write or pausing.
        ASSERT_EQ(write(held, filler.data(), filler.size()), ssize_t(filler.size()));
        ASSERT_TRUE(wait_for_writer_closes(events, 1));
        request_updater_stop();
        updater.join();
        close(events);
        close(held);
        unlink(path.c_str());
    });
}

// An owner changed while the updater waited (root may give the FIFO away) is
// seen on the descriptor that would be written.
TEST(Updater, WritesOnlyToAFifoThatIsStillOurs) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "giving the FIFO to another user needs root";
    }
    test::in_fresh_process([nobody] {
        fail_after(10);
        std::thread updater(updater_loop);
        wait_for_fifo(own_pipe_path());
        ASSERT_TRUE(wait_for_thread_in_fifo_open());
        ASSERT_EQ(chown(own_pipe_path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        const int events = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(events, own_pipe_path().c_str(), IN_CLOSE_WRITE), 0);
        const int reader = open(own_pipe_path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_TRUE(wait_for_writer_closes(events, 1));
        char byte;
        EXPECT_EQ(read(reader, &byte, 1), 0) << "the updater wrote to another user's FIFO";
        close(reader);
        close(events);
        request_updater_stop();
        updater.join();
        unlink(own_pipe_path().c_str());
    });
}
#endif // __linux__

TEST(Updater, AReaderThatLeavesEarlyDoesNotEndTheProcess) {
    test::in_fresh_process([] {
        std::thread updater(updater_loop);
        wait_for_fifo(own_pipe_path());
        // Gone before the updater has even woken up, so its write finds no reader.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(600ms); // the updater waits for a reader again
            close(open(own_pipe_path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
        expect_one_report(read_one_open(own_pipe_path()));

        // SIGPIPE stays deliverable on this thread: only the updater blocks it.
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        EXPECT_FALSE(sigismember(&mask, SIGPIPE));
        stop_and_join(updater);
    });
}

} // namespace
} // namespace about
