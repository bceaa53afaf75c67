#include "fs_fixture.h"
#include "util/fs/fd_io.h"

#include <cmath>
#include <string>
#include <vector>

namespace about {
namespace {

using test::FsTree;

class FdIoTest : public FsTree {
  protected:
    // Opens a new file holding the bytes for reading.
    int open_with(const std::string& bytes) {
        write_file("data", bytes);
        const int fd = fd_open_read(at("data"));
        EXPECT_GE(fd, 0);
        return fd;
    }
};

TEST_F(FdIoTest, OpenModes) {
    go_to("");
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
            std::filesystem::remove(at("f"));
        }
        const int fd = fd_open("f", c.mode);
        ASSERT_GE(fd, 0) << c.mode;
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
        while (!fd_at_line_end(fd)) {
            line.push_back(static_cast<char>(fd_read_byte(fd)));
        }
        lines.push_back(line);
        fd_read_raw_line(fd);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd"}));
    fd_close(fd);
}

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
    const int fd = open_with(std::string(400, '9'));
    EXPECT_TRUE(std::isinf(fd_read_number(fd)));
    fd_close(fd);
}

TEST_F(FdIoTest, WriteNumbersBytesAndNewlines) {
    go_to("");
    const int fd = fd_open_write("out");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fd_write_number(fd, 3), 8);
    EXPECT_EQ(fd_write_newline(fd), 1);
    EXPECT_EQ(fd_write_number(fd, 1.5), 8);
    EXPECT_EQ(fd_write_byte(fd, 0x100 | ' '), 1);
    EXPECT_EQ(fd_write_number(fd, -2), 9);
    EXPECT_EQ(fd_write_byte(fd, ' '), 1);
    EXPECT_EQ(fd_write_number(fd, 0.1234567), 8);
    fd_close(fd);
    EXPECT_EQ(read_file("out"), "3.000000\n1.500000 -2.000000 0.123457");
}

TEST_F(FdIoTest, ReadAllSizeClearAndLinks) {
    build_tree();
    int fd = open_with(std::string("head-tail\0gone", 14));
    EXPECT_EQ(fd_size(fd), 14);
    fd_seek(fd, 5);
    EXPECT_EQ(fd_read_byte(fd), 't');
    EXPECT_EQ(fd_read_all(fd), "ail");
    EXPECT_EQ(fd_read_byte(fd), 0);
    fd_close(fd);

    fd = fd_open(at("data"), fd_mode_read_write);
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
    set_env("TMPDIR", at("tmp"));
    const std::string text("line one\nline two\n");
    const int fd = fd_temporary(text);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fd_tell(fd), 0);
    EXPECT_EQ(fd_read_all(fd), text);
    fd_close(fd);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(at("tmp"))) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("temp.", 0), 0u);
    EXPECT_EQ(names[0].size(), 11u);
    EXPECT_EQ(read_file("tmp/" + names[0]), text);

    set_env("TMPDIR", at("no-such-dir"));
    EXPECT_EQ(fd_temporary("x"), -1);
}

} // namespace
} // namespace about
