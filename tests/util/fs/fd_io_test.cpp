/*
 * Exercises the descriptor functions on real files, pipes and sockets: opening by mode, reading
 * lines and numbers, peeking, seeking, writing and temporary files. Most tests put exact bytes in
 * a file, call the readers in turn and check both the answer and the position left behind, since
 * each reader starts where the last one stopped. The readers that take blocks from a regular file
 * are also run side by side with bytewise versions, which must agree with them after every step.
 * Descriptors are plain ints, so each test closes its own.
 */
#include "fs_fixture.h"
#include "util/fs/detail/fd_io_bytewise.h"
#include "util/fs/fd_io.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace about {
namespace {

using test::FsTree;

class FdIoTest : public FsTree {
  protected:
    // Opens a new file holding the bytes for reading.
    int open_with(const std::string& bytes) {
        // The name is always "data", so a test can open the same bytes again with at("data"), in
        // another mode or a second time.
        write_file("data", bytes);
        const int fd = fd_open_read(at("data"));
        // An ASSERT cannot be used here, as it returns without a value and this function returns
        // the descriptor, which the caller must close.
        EXPECT_GE(fd, 0);
        return fd;
    }
};

TEST_F(FdIoTest, OpenModes) {
    go_to("");
    // A mode outside the known range is refused before anything is created, which the checks for
    // the files' absence show.
    EXPECT_EQ(fd_open("new5", 5), -1);
    EXPECT_EQ(fd_open("new-1", -1), -1);
    EXPECT_FALSE(present("new5"));
    EXPECT_FALSE(present("new-1"));
    EXPECT_EQ(fd_open_read("missing"), -1);
    EXPECT_FALSE(present("missing"));

    struct Case {
        int mode;
        std::string before;
        std::string written;
        std::string after;
    };
    // Each mode writes "XY" after seeking back to the start.
    const std::vector<Case> cases = {
        {fd_mode_write, "old", "XY", "XY"},     {fd_mode_read_write, "old", "XY", "XY"},
        {fd_mode_append, "old", "XY", "oldXY"}, {fd_mode_read_append, "old", "XY", "oldXY"},
        {fd_mode_write, "", "XY", "XY"},
    };
    for (const auto& c : cases) {
        if (!c.before.empty()) {
            write_file("f", c.before);
        } else {
            // An empty "before" stands for no file at all, so that case shows the mode creates
            // one.
            std::filesystem::remove(at("f"));
        }
        const int fd = fd_open("f", c.mode);
        ASSERT_GE(fd, 0) << c.mode;
        // fd_seek moves relative to the current position, so going back by fd_tell reaches the
        // start from anywhere.
        fd_seek(fd, -fd_tell(fd));
        EXPECT_EQ(fd_write_text(fd, c.written), 2);
        EXPECT_EQ(fd_close(fd), 0);
        EXPECT_EQ(read_file("f"), c.after) << c.mode;
    }

    write_file("f", "keep");
    const int fd = fd_open_read("f");
    EXPECT_EQ(fd_write_text(fd, "no"), -1);
    fd_close(fd);
    EXPECT_EQ(read_file("f"), "keep");
}

// Every descriptor the library hands out is closed on exec, so none leaks
// into a program the caller starts: checked by its flag and by a real shell.
TEST_F(FdIoTest, DescriptorsAreClosedOnExec) {
    go_to("");
    write_file("f", "x");
    struct Case {
        std::string how;
        // The opening is kept as a function so that each descriptor is opened, checked and closed
        // in its own turn.
        std::function<int()> open;
    };
    std::vector<Case> cases = {
        {"fd_open_read", [] { return fd_open_read("f"); }},
        {"fd_open_write", [] { return fd_open_write("f"); }},
        {"fd_open_append", [] { return fd_open_append("f"); }},
        {"fd_temporary", [] { return fd_temporary("held"); }},
    };
    // The loop relies on the mode constants being consecutive numbers from fd_mode_read to
    // fd_mode_read_append.
    for (int mode = fd_mode_read; mode <= fd_mode_read_append; ++mode) {
        cases.push_back(
            {"fd_open mode " + std::to_string(mode), [mode] { return fd_open("f", mode); }});
    }
    for (const auto& c : cases) {
        const int fd = c.open();
        ASSERT_GE(fd, 0) << c.how;
        const int flags = ::fcntl(fd, F_GETFD);
        EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << c.how << ": flags " << flags;
        // The shell looks up the number among its own descriptors: the command succeeds, and
        // system gives 0, when nothing is open there.
        const std::string seen = "test ! -e /proc/self/fd/" + std::to_string(fd);
        EXPECT_EQ(std::system(seen.c_str()), 0) << c.how << ": a shell started meanwhile holds it";
        fd_close(fd);
    }
}

// fd_read_line stops in front of the line end and fd_read_raw_line then takes what is left of the
// line, ending included. For "ab\r\nc\n" the pair gives "ab" and "\r\n", then "c" and "\n".
// Without the second call the next fd_read_line would start at the same ending again.
TEST_F(FdIoTest, LineLoop) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::vector<std::string> endings;
    };
    const std::vector<Case> cases = {
        {"ab\r\nc\n", {"ab", "c"}, {"\r\n", "\n"}},
        {"\n", {""}, {"\n"}},
        {"x\n\ny", {"x", "", "y"}, {"\n", "\n", ""}},
        {"one", {"one"}, {""}},
        {"\r\n\r\n", {"", ""}, {"\r\n", "\r\n"}},
        {"a\rb\n", {"a\rb"}, {"\n"}},
        // A NUL byte ends the line and, where the next line would start, the file.
        {std::string("a\0b\n", 4), {"a"}, {"b\n"}},
        {std::string("a\n\0b\n", 5), {"a"}, {"\n"}},
        {std::string("\0ab", 3), {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const int fd = open_with(c.bytes);
        std::vector<std::string> lines, endings;
        // The limit on the number of lines turns a reader that does not advance into a failed
        // comparison instead of an endless loop.
        while (!fd_at_end(fd) && lines.size() < 10) {
            lines.push_back(fd_read_line(fd));
            endings.push_back(fd_read_raw_line(fd));
        }
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(endings, c.endings) << testing::PrintToString(c.bytes);
        fd_close(fd);
    }
}

TEST_F(FdIoTest, PeeksNeverMoveThePosition) {
    // The carriage return of a CR LF is part of the line end; one alone is not.
    const int fd = open_with("ab\ncd\r\ne\rf\r");
    struct Case {
        std::int64_t position;
        bool at_end, at_line_end;
    };
    // Positions 5 and 6 are the CR LF, 8 and 10 are lone carriage returns, and the size is 11.
    // From 11 on both peeks answer true, also far past the end, where a seek may go.
    const std::vector<Case> cases = {
        {0, false, false},  {1, false, false}, {2, false, true},  {3, false, false},
        {5, false, true},   {6, false, true},  {7, false, false}, {8, false, false},
        {10, false, false}, {11, true, true},  {15, true, true},  {1000, true, true},
    };
    for (const auto& c : cases) {
        fd_seek(fd, c.position - fd_tell(fd));
        ASSERT_EQ(fd_tell(fd), c.position);
        EXPECT_EQ(fd_at_end(fd), c.at_end) << c.position;
        EXPECT_EQ(fd_tell(fd), c.position);
        EXPECT_EQ(fd_at_line_end(fd), c.at_line_end) << c.position;
        EXPECT_EQ(fd_tell(fd), c.position);
    }
    fd_close(fd);
}

TEST_F(FdIoTest, BytesUpToTheLineEndLeaveTheEndingOut) {
    const int fd = open_with("ab\r\ncd\n");
    std::vector<std::string> lines;
    while (!fd_at_end(fd) && lines.size() < 5) {
        std::string line;
        // fd_at_line_end is also true at the end of the file, so this loop stops even when the
        // last line has no line feed.
        while (!fd_at_line_end(fd)) {
            line.push_back(static_cast<char>(fd_read_byte(fd)));
        }
        lines.push_back(line);
        fd_read_raw_line(fd);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd"}));
    fd_close(fd);
}

// Random bytes of the shapes that matter to the readers: NUL, CR, CR LF,
// lone LF, no final LF, numbers, and long lines around the block sizes.
std::string random_text(std::mt19937& random) {
    // Neighbouring pieces join into further shapes: "\r" before "\n" makes a CR LF, and "-", "."
    // and "7" make a number. The NUL is built with a count, because the literal "\0" would give an
    // empty string.
    static const std::vector<std::string> pieces = {
        "a", "b", " ", "\n", "\r", "\r\n", std::string(1, '\0'), ".", "-", "+", "7", "42", "3.5",
    };
    // Blocks grow from 256 bytes up to 64 KiB; 140000 bytes pass the largest.
    static const std::vector<std::size_t> long_runs = {255, 256, 257, 767, 768, 5000, 140000};
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) {
        if (random() % 40 == 0) {
            const std::size_t run = long_runs[random() % long_runs.size()];
            // The longest run rarely, as the byte reading takes a read call per byte.
            text.append(run < 100000 || random() % 8 == 0 ? run : 300, 'x');
        } else {
            text += pieces[random() % pieces.size()];
        }
    }
    return text;
}

// A reader's answer as a text, to compare the two readings of a file.
using reader = std::function<std::string(int)>;

template <class Result>
reader as_text(Result (*read)(int)) {
    // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
    // numbers. Bytes and truth values pass through the same conversion.
    return [read](int fd) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(read(fd)));
        return std::string(text);
    };
}

// The documented loop from wherever the position is, every line and ending.
reader line_loop(std::string (*line)(int), std::string (*raw_line)(int)) {
    return [line, raw_line](int fd) {
        // The bar marks where the line reader stopped, so a byte that moves from the line to its
        // ending changes the text. The loop has no limit of its own and needs the two readers to
        // advance whenever the file is not at its end.
        std::string all;
        while (!fd_at_end(fd)) {
            all += line(fd) + "|";
            all += raw_line(fd);
        }
        return all;
    };
}

// The block reading of a regular file against the byte-at-a-time reading
// that pipes get: the same answer and the same position after every call,
// through random mixes of every reader, the peeks and seeks (also past the
// end).
TEST_F(FdIoTest, BlockReadingMatchesByteReading) {
    struct Pair {
        const char* name;
        reader blocks, bytes;
    };
    // at_end and byte have the same function on both sides. They are in the mix to put peeks and
    // single-byte steps between the other readers.
    const std::vector<Pair> pairs = {
        {"line", fd_read_line, fd_read_line_bytewise},
        {"raw_line", fd_read_raw_line, fd_read_raw_line_bytewise},
        {"number", as_text(fd_read_number), as_text(fd_read_number_bytewise)},
        {"at_line_end", as_text(fd_at_line_end), as_text(fd_at_line_end_bytewise)},
        {"at_end", as_text(fd_at_end), as_text(fd_at_end)},
        {"byte", as_text(fd_read_byte), as_text(fd_read_byte)},
        {"loop", line_loop(fd_read_line, fd_read_raw_line),
         line_loop(fd_read_line_bytewise, fd_read_raw_line_bytewise)},
    };
    // The fixed seed repeats the same files and steps on every run with the same standard library,
    // so a failure can be reproduced.
    std::mt19937 random(20261221);
    for (int file = 0; file < 400; ++file) {
        const std::string text = random_text(random);
        write_file("data", text);
        // The file is opened twice because each open has its own position; a duplicated descriptor
        // would share one, and the two readings would disturb each other.
        const int blocks = fd_open_read(at("data"));
        const int bytes = fd_open_read(at("data"));
        ASSERT_GE(blocks, 0);
        ASSERT_GE(bytes, 0);
        std::string steps;
        // The steps stop at the first difference: once the positions part, every later comparison
        // would fail too. The names gathered in steps then show the calls that led there.
        for (int step = 0; step < 80 && !HasFailure(); ++step) {
            // One outcome more than there are pairs: with seven pairs, 0 to 6 choose a reader and
            // 7 a seek.
            const std::size_t pick = random() % (pairs.size() + 1);
            if (pick == pairs.size()) {
                // The remainder 0 to 8 less 3 gives a move from -3 to 5. A move to before the
                // start is left out below; one past the end is made.
                const std::int64_t by = static_cast<std::int64_t>(random() % 9) - 3;
                steps += " seek" + std::to_string(by);
                if (fd_tell(bytes) + by >= 0) {
                    fd_seek(blocks, by);
                    fd_seek(bytes, by);
                }
                continue;
            }
            const Pair& pair = pairs[pick];
            steps += std::string(" ") + pair.name;
            EXPECT_EQ(pair.blocks(blocks), pair.bytes(bytes)) << "file " << file << ":" << steps;
            EXPECT_EQ(fd_tell(blocks), fd_tell(bytes)) << "file " << file << ":" << steps;
        }
        fd_close(blocks);
        fd_close(bytes);
        ASSERT_FALSE(HasFailure()) << testing::PrintToString(text.substr(0, 200));
    }
}

// A /proc file states its size as 0: the bytes past that size count as the end
// for the number reader too, so it stops after one digit, read in blocks or not.
TEST_F(FdIoTest, StatedSizeBoundsBlockReading) {
    const char* path = "/proc/sys/kernel/pid_max";
    if (access(path, R_OK) != 0) {
        GTEST_SKIP() << "no " << path << " (Linux's procfs)";
    }
    const int blocks = fd_open_read(path);
    const int bytes = fd_open_read(path);
    ASSERT_GE(blocks, 0);
    ASSERT_GE(bytes, 0);
    // The rest of the test rests on this: the file has bytes to read although its stated size is
    // 0.
    ASSERT_EQ(fd_size(blocks), 0);
    EXPECT_TRUE(fd_at_end(blocks));
    EXPECT_TRUE(fd_at_line_end(blocks));
    // If the file held 32768, the answer would be 3 with the position at 1. The first digit of a
    // positive number is 1 to 9, so the bounds hold whatever the machine's setting is.
    const double number = fd_read_number_bytewise(bytes);
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 9);
    EXPECT_EQ(fd_read_number(blocks), number);
    EXPECT_EQ(fd_tell(blocks), 1);
    EXPECT_EQ(fd_tell(bytes), 1);
    EXPECT_EQ(fd_read_line(blocks), fd_read_line_bytewise(bytes));
    EXPECT_EQ(fd_tell(blocks), fd_tell(bytes));
    fd_close(blocks);
    fd_close(bytes);
}

// Bytes read from a pipe or a socket cannot be given back: the readers take
// one byte per read there and never a byte past the line.
TEST_F(FdIoTest, StreamsAreReadByteByByte) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    int socket_ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_ends), 0);
    for (const auto& [reader, writer] :
         {std::pair{pipe_ends[0], pipe_ends[1]}, std::pair{socket_ends[0], socket_ends[1]}}) {
        // The line reader takes "ab\r\n" whole, the raw reader "cd\n", and the number reader "12"
        // with the blank that ended it. That leaves the four bytes "rest"; a reader that took more
        // than it needed would leave fewer.
        const std::string text = "ab\r\ncd\n12 rest";
        // Writing everything before reading works in one thread because this short text fits the
        // buffers of the pipe and the socket.
        ASSERT_EQ(fd_write_text(writer, text), static_cast<std::int64_t>(text.size()));
        // The ending is consumed, as nothing can be stepped back over.
        EXPECT_EQ(fd_read_line(reader), "ab");
        EXPECT_EQ(fd_read_raw_line(reader), "cd\n");
        EXPECT_EQ(fd_read_number(reader), 12);
        // The array is filled with zeros, so the four bytes read into it form a terminated string.
        char left[16] = {};
        EXPECT_EQ(::read(reader, left, sizeof left), 4);
        EXPECT_EQ(std::string(left), "rest");
        fd_close(reader);
        fd_close(writer);
    }
}

// Line ends before a number are skipped, and the byte that ends a number is consumed with it. In
// "1.2.3" the second dot ends 1.2 and is used up, so the next call reads 3 and the position is 5.
// In "1  2" the first blank ends the 1, and the second is a call of its own that gives 0. Text
// that is no number thus gives 0 and still moves on.
TEST_F(FdIoTest, ReadNumber) {
    struct Case {
        std::string bytes;
        std::vector<double> numbers;
        std::int64_t position_after;
    };
    const std::vector<Case> cases = {
        {"12.5x", {12.5}, 5}, {"-.5\n", {-0.5}, 4},  {"1.2.3", {1.2, 3}, 5}, {" 1", {0}, 1},
        {"1  2", {1, 0}, 3},  {"\r\n\n42", {42}, 5}, {"+7,", {7}, 3},        {"-x", {0}, 2},
        {"-", {0}, 1},        {".", {0}, 1},         {"007", {7}, 3},        {"5.\n6", {5, 6}, 4},
        {"", {0}, 0},         {"abc", {0}, 1},
    };
    for (const auto& c : cases) {
        const int fd = open_with(c.bytes);
        for (const double expected : c.numbers) {
            EXPECT_DOUBLE_EQ(fd_read_number(fd), expected) << c.bytes;
        }
        EXPECT_EQ(fd_tell(fd), c.position_after) << c.bytes;
        fd_close(fd);
    }
    // Four hundred nines pass the largest double, about 1.8e308, so the result is infinity and not
    // an error value.
    const int fd = open_with(std::string(400, '9'));
    EXPECT_TRUE(std::isinf(fd_read_number(fd)));
    fd_close(fd);
}

TEST_F(FdIoTest, WriteNumbersBytesAndNewlines) {
    go_to("");
    const int fd = fd_open_write("out");
    ASSERT_GE(fd, 0);
    // The write functions return the number of bytes written: "3.000000" has eight, and the minus
    // sign makes "-2.000000" nine.
    EXPECT_EQ(fd_write_number(fd, 3), 8);
    EXPECT_EQ(fd_write_newline(fd), 1);
    EXPECT_EQ(fd_write_number(fd, 1.5), 8);
    // Only the low eight bits are written: 0x120 goes out as 0x20, a blank.
    EXPECT_EQ(fd_write_byte(fd, 0x100 | ' '), 1);
    EXPECT_EQ(fd_write_number(fd, -2), 9);
    EXPECT_EQ(fd_write_byte(fd, ' '), 1);
    EXPECT_EQ(fd_write_number(fd, 0.1234567), 8);
    fd_close(fd);
    EXPECT_EQ(read_file("out"), "3.000000\n1.500000 -2.000000 0.123457");
}

TEST_F(FdIoTest, ReadAllSizeClearAndLinks) {
    build_tree();
    // The length 14 keeps the NUL and the text behind it in the file: 9 + 1 + 4 bytes. fd_size
    // counts them all, while fd_read_all stops at the NUL.
    int fd = open_with(std::string("head-tail\0gone", 14));
    EXPECT_EQ(fd_size(fd), 14);
    fd_seek(fd, 5);
    EXPECT_EQ(fd_read_byte(fd), 't');
    EXPECT_EQ(fd_read_all(fd), "ail");
    // 0 is also the failure value of fd_read_byte, so this answer alone does not tell a NUL from a
    // failed read.
    EXPECT_EQ(fd_read_byte(fd), 0);
    fd_close(fd);

    fd = fd_open(at("data"), fd_mode_read_write);
    // The position is moved away from 0 first, so that the 0 found afterwards is the work of
    // fd_clear.
    fd_seek(fd, 3);
    EXPECT_EQ(fd_clear(fd), 0);
    EXPECT_EQ(fd_tell(fd), 0);
    EXPECT_EQ(fd_size(fd), 0);
    EXPECT_EQ(fd_hardlink_count(fd), 1u);
    fd_close(fd);

    fd = fd_open_read(at("hard_b"));
    EXPECT_EQ(fd_hardlink_count(fd), 2u);
    fd_close(fd);
}

// Positions, writes and closing fail with -1; sizes, counts and readers give 0 or an empty text.
// Both peeks answer true, so a loop of the form while (!fd_at_end(fd)) ends at once on a
// descriptor that failed to open.
TEST_F(FdIoTest, FailureValuesOnABadDescriptor) {
    const int bad = -1;
    EXPECT_EQ(fd_close(bad), -1);
    EXPECT_EQ(fd_size(bad), 0);
    EXPECT_EQ(fd_hardlink_count(bad), 0u);
    EXPECT_EQ(fd_tell(bad), -1);
    EXPECT_EQ(fd_seek(bad, 1), -1);
    EXPECT_EQ(fd_clear(bad), -1);
    EXPECT_EQ(fd_read_byte(bad), 0);
    EXPECT_EQ(fd_write_byte(bad, 'a'), -1);
    EXPECT_EQ(fd_write_text(bad, "a"), -1);
    EXPECT_EQ(fd_write_number(bad, 1), -1);
    EXPECT_EQ(fd_write_newline(bad), -1);
    EXPECT_TRUE(fd_at_end(bad));
    EXPECT_TRUE(fd_at_line_end(bad));
    EXPECT_EQ(fd_read_line(bad), "");
    EXPECT_EQ(fd_read_raw_line(bad), "");
    EXPECT_EQ(fd_read_number(bad), 0.0);
    EXPECT_EQ(fd_read_all(bad), "");
}

TEST_F(FdIoTest, TemporaryFileHoldsTheText) {
    make_dir("tmp");
    // The directory is new and empty, so whatever is found in it later was made by fd_temporary.
    set_env("TMPDIR", at("tmp"));
    const std::string text("line one\nline two\n");
    const int fd = fd_temporary(text);
    ASSERT_GE(fd, 0);
    // The position is back at the start after the text was written, so a caller can read it
    // without seeking.
    EXPECT_EQ(fd_tell(fd), 0);
    EXPECT_EQ(fd_read_all(fd), text);
    fd_close(fd);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(at("tmp"))) {
        names.push_back(entry.path().filename().string());
    }
    // The file is still there under its name after the descriptor is closed; removing it is left
    // to others. The name is "temp." and six more characters, 11 in all.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("temp.", 0), 0u);
    EXPECT_EQ(names[0].size(), 11u);
    EXPECT_EQ(read_file("tmp/" + names[0]), text);

    // A TMPDIR that does not exist is a failure; no other directory is tried in its place.
    set_env("TMPDIR", at("no-such-dir"));
    EXPECT_EQ(fd_temporary("x"), -1);
}

} // namespace
} // namespace about
