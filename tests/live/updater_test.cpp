#include "live/updater.h"
#include "report/report.h"
#include "support/fresh_process.h"
#include "support/read_to_end.h"
#include "util/env.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace about {
namespace {

using namespace std::chrono_literals;
using test::read_one_open;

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
    unlink(pipe_path().c_str());
}

TEST(Updater, ExportsItsOwnPidBeforeTheMainThreadGoesOn) {
    test::in_fresh_process([] {
        env_set("IMGUI_DIALOG_PID", "1");
        std::thread updater(updater_loop);
        wait_for_pid_export();
        EXPECT_EQ(env_get("IMGUI_DIALOG_PID"), std::to_string(getpid()));
        wait_for_fifo(own_pipe_path());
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
                wait_for_pid_export();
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

TEST(Updater, StopsWhileWaitingOnAPipeThatWasRemoved) {
    test::in_fresh_process([] {
        std::thread updater(updater_loop);
        wait_for_fifo(own_pipe_path());
        std::this_thread::sleep_for(20ms); // let it reach its wait for a reader
        unlink(own_pipe_path().c_str());
        stop_and_join(updater);
    });
}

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
