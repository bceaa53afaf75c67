// The live-pipe reader over a real FIFO, fed the way the tool feeds it: one
// open, one write and one close per message.
#include "core/pipe_reader.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace about::quillbox {
namespace {

namespace fs = std::filesystem;

class PipeReader : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quillbox-pipe-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "pipe").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void make_fifo() { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0) << errno; }

    // Opens for writing without waiting: a test must fail, not hang, when the
    // reader does not hold the pipe open.
    int open_writer() const { return ::open(path_.c_str(), O_WRONLY | O_NONBLOCK); }

    static void write_all(int fd, const std::string& bytes) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // One update as the tool makes it.
    void send(const std::string& bytes) const {
        const int fd = open_writer();
        ASSERT_GE(fd, 0) << "no reader holds the pipe open (errno " << errno << ")";
        write_all(fd, bytes);
        ::close(fd);
    }

    fs::path dir_;
    std::string path_;
};

using namespace std::string_literals;

TEST_F(PipeReader, ShowsEachMessageOnceAndTheNewestOfSeveral) {
    make_fifo();
    pipe_reader reader(path_);
    EXPECT_EQ(reader.poll(), std::nullopt); // opens, nothing there yet
    ASSERT_TRUE(reader.is_open());

    send("RAM USED: 1 GB\n\0"s);
    EXPECT_EQ(reader.poll(), "RAM USED: 1 GB\n");
    EXPECT_EQ(reader.poll(), std::nullopt);

    send("RAM USED: 2 GB\n\0"s);
    EXPECT_EQ(reader.poll(), "RAM USED: 2 GB\n");

    send("old\0new\0"s);
    EXPECT_EQ(reader.poll(), "new");

    send("\0"s); // every fact missing: the empty report is still a report
    EXPECT_EQ(reader.poll(), "");
}

TEST_F(PipeReader, WaitsForTheNulOfAMessageSplitAcrossWrites) {
    make_fifo();
    pipe_reader reader(path_);
    reader.poll();
    const int fd = open_writer();
    ASSERT_GE(fd, 0);
    write_all(fd, "hal");
    EXPECT_EQ(reader.poll(), std::nullopt);
    EXPECT_EQ(reader.poll(), std::nullopt); // a silent writer must not block the reader
    write_all(fd, "f\0"s);
    EXPECT_EQ(reader.poll(), "half");
    ::close(fd);
}

TEST_F(PipeReader, DropsWhatNeverEnds) {
    make_fifo();
    pipe_reader reader(path_);
    reader.poll();

    send("cut short"); // its writer closed before the NUL
    EXPECT_EQ(reader.poll(), std::nullopt);
    send("good\0"s);
    EXPECT_EQ(reader.poll(), "good"); // not "cut shortgood"

    // Longer than any report: dropped up to its NUL, the next one still comes.
    const int fd = open_writer();
    ASSERT_GE(fd, 0);
    const std::string chunk(16 * 1024, 'x');
    for (std::size_t sent = 0; sent <= pipe_reader::max_message; sent += chunk.size()) {
        write_all(fd, chunk);
        EXPECT_EQ(reader.poll(), std::nullopt);
    }
    write_all(fd, "\0next\0"s);
    ::close(fd);
    EXPECT_EQ(reader.poll(), "next");
}

TEST_F(PipeReader, KeepsGoingWhenThePipeVanishesAndComesBack) {
    pipe_reader reader(path_);
    EXPECT_EQ(reader.poll(), std::nullopt); // not made yet
    EXPECT_FALSE(reader.is_open());

    make_fifo();
    reader.poll();
    send("one\0"s);
    EXPECT_EQ(reader.poll(), "one");

    ASSERT_EQ(::unlink(path_.c_str()), 0);
    EXPECT_EQ(reader.poll(), std::nullopt);
    EXPECT_EQ(reader.poll(), std::nullopt);

    make_fifo(); // as the tool's next update does
    reader.poll();
    send("two\0"s);
    EXPECT_EQ(reader.poll(), "two");
}

TEST_F(PipeReader, ReadsNothingButAFifoOfThisUser) {
    const std::string target = (dir_ / "real-fifo").string();
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    // Holds the target open with a message in it, so it has something to give.
    const int keeper = ::open(target.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(keeper, 0);
    write_all(keeper, "from the fifo\0"s);

    const struct {
        const char* what;
        void (*make)(const std::string& path, const std::string& target);
    } cases[] = {
        {"regular file",
         [](const std::string& p, const std::string&) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "text\0", 5), 5);
             ::close(fd);
         }},
        {"directory", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
        {"symbolic link to a fifo",
         [](const std::string& p, const std::string& t) { fs::create_symlink(t, p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(path_, ec);
        c.make(path_, target);
        pipe_reader reader(path_);
        EXPECT_EQ(reader.poll(), std::nullopt);
        EXPECT_FALSE(reader.is_open());
    }
    ::close(keeper);
}

TEST_F(PipeReader, IgnoresAnotherUsersFifo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a fifo to another user";
    }
    make_fifo();
    ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
    const int keeper = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(keeper, 0);
    write_all(keeper, "planted\0"s);
    pipe_reader reader(path_);
    EXPECT_EQ(reader.poll(), std::nullopt);
    EXPECT_FALSE(reader.is_open());
    ::close(keeper);
}

} // namespace
} // namespace about::quillbox
