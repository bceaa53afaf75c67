// The updater over a pipe that takes each message in parts, as a pipe may for
// a write above PIPE_BUF bytes (512 on FreeBSD): this program's write() takes
// at most `write_limit` bytes at a time from a FIFO, for every caller in it.
#include "live/updater.h"
#include "report/report.h"
#include "support/fifo_events.h"
#include "support/fresh_process.h"
#include "support/read_to_end.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<std::size_t> write_limit{0}; // 0: no limit
} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    struct stat info {};
    const std::size_t limit = write_limit.load();
    if (limit != 0 && size > limit && fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        size = limit;
    }
    return syscall(SYS_write, fd, data, size);
}

namespace about {
namespace {

using namespace std::chrono_literals;
using test::wait_for_writer_closes;

std::string own_pipe_path() {
    return "/tmp/IMGUI_DIALOG_PIPE_" + std::to_string(getpid());
}

void expect_one_report(const std::string& message) {
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\0'), message.size() - 1) << "exactly one NUL, at the end";
    EXPECT_EQ(message.rfind(report_labels[0], 0), 0u) << message;
}

int queued(int fd) {
    int bytes = 0;
    ioctl(fd, FIONREAD, &bytes);
    return bytes;
}

bool wait_until_queued(int fd, int bytes) {
    for (int i = 0; i < 5000 && queued(fd) != bytes; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return queued(fd) == bytes;
}

TEST(PipeWrite, EveryMessageArrivesWholeThoughThePipeTakesItInParts) {
    for (const std::size_t limit : {std::size_t{1}, std::size_t{64}, std::size_t{512}}) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " bytes a write");
        test::in_fresh_process([limit] {
            alarm(20); // a message that never ends fails the test
            write_limit = limit;
            std::thread updater(updater_loop);
            wait_for_first_pipe();
            for (int i = 0; i < 2; ++i) {
                expect_one_report(test::read_one_open(own_pipe_path()));
            }
            request_updater_stop();
            updater.join();
            remove_pipe();
        });
    }
}

// A pipe made by the test, with room for part of a message only, and held open
// for reading (so the updater always finds a reader). The test's own writer
// has closed it before any watch is set: every close for writing seen later
// is the updater's.
struct nearly_full_pipe {
    nearly_full_pipe() {
        EXPECT_EQ(mkfifo(own_pipe_path().c_str(), 0600), 0);
        held = open(own_pipe_path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(held, 0);
        EXPECT_EQ(fcntl(held, F_SETPIPE_SZ, 4096), 4096);
        const int filling = open(own_pipe_path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(filling, 0);
        EXPECT_EQ(write(filling, filler.data(), filler.size()), ssize_t(filler.size()));
        close(filling);
    }
    ~nearly_full_pipe() {
        if (held >= 0) {
            close(held);
        }
        unlink(own_pipe_path().c_str());
    }
    const std::string filler = std::string(4096 - 100, 'x');
    int held = -1;
};

// The updater waits for room to finish a message, but a stop still ends it.
TEST(PipeWrite, APipeThatFillsMidMessageNeverHoldsUpTheStop) {
    test::in_fresh_process([] {
        alarm(20);
        nearly_full_pipe pipe;
        write_limit = 64;
        std::thread updater(updater_loop);
        ASSERT_TRUE(wait_until_queued(pipe.held, int(pipe.filler.size()) + 64))
            << "no part of a message came";
        request_updater_stop();
        updater.join();
    });
}

// A reader that leaves mid-message is given up on, and the next reader gets a
// whole message of its own.
TEST(PipeWrite, AReaderThatLeavesMidMessageIsGivenUpOn) {
    test::in_fresh_process([] {
        alarm(20);
        nearly_full_pipe pipe;
        write_limit = 64;
        const int events = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(events, own_pipe_path().c_str(), IN_CLOSE_WRITE), 0);
        std::thread updater(updater_loop);
        ASSERT_TRUE(wait_until_queued(pipe.held, int(pipe.filler.size()) + 64));
        close(pipe.held);
        pipe.held = -1;
        // The updater's end, given up. (The reader's own close is no close for
        // writing: inotify merges like events not yet read, so a close of the
        // test's and the updater's could have counted as one.)
        ASSERT_TRUE(wait_for_writer_closes(events, 1)) << "the updater still writes";
        close(events);
        expect_one_report(test::read_one_open(own_pipe_path()));
        request_updater_stop();
        updater.join();
    });
}

} // namespace
} // namespace about
