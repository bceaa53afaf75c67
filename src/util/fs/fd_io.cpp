#include "util/fs/fd_io.h"

#include "util/fs/detail/fd_io_bytewise.h"
#include "util/fs/path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace about {
namespace {

constexpr const char* mode_texts[] = {"rb", "wb", "w+b", "ab", "a+b"};

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Reads one byte; false at the end of the file or on error.
bool read_one(int fd, unsigned char& byte) {
    return ::read(fd, &byte, 1) == 1;
}

// Bytes read from a regular file or a block device can be given back by
// seeking; from a pipe, a terminal or a socket they cannot. Sets the size
// where they can.
bool can_give_back(int fd, std::int64_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        return false;
    }
    size = static_cast<std::int64_t>(st.st_size);
    return true;
}

struct peeked {
    unsigned char bytes[2] = {0, 0};
    ssize_t got = 0;
    std::int64_t position = -1; // where the peek started; -1 where it cannot seek
};

// Reads up to count (1 or 2) bytes in one call and steps back over them.
peeked peek(int fd, std::size_t count) {
    peeked next;
    next.got = ::read(fd, next.bytes, count);
    if (next.got > 0) {
        next.position = fd_seek(fd, -next.got);
    }
    return next;
}

// The end of the file as fd_at_end() sees it from a peek, with the file's
// size when known (-1: asked for only when needed). The size test makes the
// bytes past a file's stated size (as in /proc files, whose size is 0) count
// as the end too.
bool ends_file(int fd, const peeked& next, std::int64_t size = -1) {
    return next.got < 1 || next.bytes[0] == 0 ||
           (next.position >= 0 && next.position + 1 > (size >= 0 ? size : fd_size(fd)));
}

bool at_line_end_bytewise(int fd) {
    if (fd_at_end(fd)) {
        return true;
    }
    unsigned char byte = 0;
    if (!read_one(fd, byte)) {
        return true;
    }
    // The carriage return of a CR LF belongs to the line end.
    unsigned char next = 0;
    const bool second = byte == '\r' && read_one(fd, next);
    fd_seek(fd, second ? -2 : -1);
    return byte == '\n' || (second && next == '\n');
}

enum class reading { bytewise, blocks };

// The bytes one reader call takes, read one per call, or, where bytes can be
// given back, in growing blocks of which finish() gives back what was not
// taken. Either way the position after finish() is the same.
class byte_source {
  public:
    // The first `single` bytes are read one per call in either mode.
    byte_source(int fd, reading mode, int single = 0) : fd_(fd), mode_(mode), single_(single) {}

    // The next byte; false at the end of the file or on a read error.
    bool next(unsigned char& byte) {
        if (used_ == block_.size() && !fill()) {
            return false;
        }
        byte = static_cast<unsigned char>(block_[used_++]);
        ++taken_;
        return true;
    }

    // True when the position after the bytes taken lies beyond the file's size.
    bool beyond_end() {
        if (!blocks_) {
            return fd_tell(fd_) > fd_size(fd_);
        }
        if (start_ < 0) {
            start_ = fd_tell(fd_) - static_cast<std::int64_t>(block_.size() - used_) - taken_;
        }
        return start_ + taken_ > size_;
    }

    // Gives back what was read but not taken, and the last `keep` bytes taken.
    void finish(std::int64_t keep = 0) {
        const auto back = static_cast<std::int64_t>(block_.size() - used_) + keep;
        if (back > 0) {
            fd_seek(fd_, -back);
        }
    }

  private:
    bool fill() {
        used_ = 0;
        const bool one = mode_ == reading::bytewise || single_ > 0 || !use_blocks();
        if (single_ > 0) {
            --single_;
        }
        block_.resize(one ? 1 : block_size_);
        if (!one) {
            block_size_ = std::min(block_size_ * 2, largest_block);
        }
        const auto got = ::read(fd_, block_.data(), block_.size());
        block_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return got > 0;
    }

    // Decided once, when the first block is due.
    bool use_blocks() {
        if (!decided_) {
            decided_ = true;
            blocks_ = can_give_back(fd_, size_);
        }
        return blocks_;
    }

    static constexpr std::size_t first_block = 256;
    static constexpr std::size_t largest_block = 64 * 1024;

    int fd_;
    reading mode_;
    int single_;
    bool decided_ = false;
    bool blocks_ = false;
    std::string block_;
    std::size_t used_ = 0;
    std::size_t block_size_ = first_block;
    std::int64_t taken_ = 0;
    std::int64_t start_ = -1; // position before the call, once asked for
    std::int64_t size_ = 0;   // the file's size when the first block was due
};

// Up to and including the next line feed; a NUL byte stops without being kept.
std::string collect_line(byte_source& in) {
    std::string line;
    unsigned char byte = 0;
    while (in.next(byte) && byte != 0) {
        line.push_back(static_cast<char>(byte));
        if (byte == '\n') {
            break;
        }
    }
    return line;
}

std::string read_raw_line(byte_source& in) {
    std::string line = collect_line(in);
    in.finish();
    return line;
}

// The next line, its ending (LF or CR LF) left in the stream.
std::string read_line(byte_source& in) {
    std::string line = collect_line(in);
    int ending = 0;
    if (!line.empty() && line.back() == '\n') {
        ending = line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
        line.resize(line.size() - static_cast<std::size_t>(ending));
    }
    in.finish(ending);
    return line;
}

std::int64_t write_bytes(int fd, const char* bytes, std::size_t size) {
    // The count is a 32-bit one, as documented (fd_io.h): texts of 4 GiB or
    // more are not supported.
    const auto count = static_cast<std::uint32_t>(size);
    return static_cast<std::int64_t>(::write(fd, bytes, count));
}

// strtod's result for the characters fd_read_number takes, without its
// dependence on the process locale.
double parse_number(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero, as strtod does.
        const auto point = std::string(first, last).find('.');
        const std::string whole(first, point == std::string::npos ? last : first + point);
        value = whole.find_first_not_of('0') == std::string::npos ? 0.0 : HUGE_VAL;
    } else if (ec != std::errc()) {
        return 0.0; // a sign or a point alone
    }
    (void)end;
    return negative ? -value : value;
}

// The bytes of a number as fd_read_number() takes them.
std::string number_text(byte_source& in) {
    const auto read_byte = [&in] {
        unsigned char byte = 0;
        return in.next(byte) ? static_cast<int>(byte) : 0;
    };
    int c = read_byte();
    while (c == '\n' || c == '\r') {
        c = read_byte();
    }
    std::string taken;
    bool point = false;
    if (c == '.') {
        point = true;
        taken.push_back('.');
    } else if (is_digit(c)) {
        taken.push_back(static_cast<char>(c));
    } else if (c == '+' || c == '-') {
        taken.push_back(static_cast<char>(c));
        c = read_byte();
        if (c == '.') {
            point = true;
            taken.push_back('.');
        } else if (is_digit(c)) {
            taken.push_back(static_cast<char>(c));
        } else {
            return {};
        }
    } else {
        return {};
    }
    while (!in.beyond_end()) {
        c = read_byte();
        if (c == '.') {
            if (point) {
                break;
            }
            point = true;
            taken.push_back('.');
        } else if (!is_digit(c) || in.beyond_end()) {
            break;
        } else {
            taken.push_back(static_cast<char>(c));
        }
    }
    return taken;
}

double read_number(byte_source& in) {
    const std::string taken = number_text(in);
    in.finish();
    return parse_number(taken);
}

} // namespace

int fd_open(const std::string& path, int mode) {
    const auto index = static_cast<unsigned>(mode);
    if (index > 4) {
        return -1;
    }
    const std::string normalised = path_normalize(path);
    if (normalised.empty()) {
        return -1;
    }
    std::FILE* stream = std::fopen(normalised.c_str(), mode_texts[index]);
    if (stream == nullptr) {
        return -1;
    }
    // Closed on exec, so that it does not leak into programs the caller starts.
    const int fd = ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0);
    std::fclose(stream);
    return fd;
}

int fd_open_read(const std::string& path) {
    return fd_open(path, fd_mode_read);
}
int fd_open_write(const std::string& path) {
    return fd_open(path, fd_mode_write);
}
int fd_open_append(const std::string& path) {
    return fd_open(path, fd_mode_append);
}

int fd_close(int fd) {
    return ::close(fd);
}

std::int64_t fd_size(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::uint64_t fd_hardlink_count(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_nlink) : 0;
}

std::int64_t fd_tell(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

std::int64_t fd_seek(int fd, std::int64_t offset) {
    return ::lseek(fd, offset, SEEK_CUR);
}

int fd_clear(int fd) {
    ::lseek(fd, 0, SEEK_SET);
    return ::ftruncate(fd, 0) == 0 ? 0 : -1;
}

int fd_read_byte(int fd) {
    unsigned char byte = 0;
    return read_one(fd, byte) ? byte : 0;
}

std::int64_t fd_write_byte(int fd, int byte) {
    const auto low = static_cast<char>(byte & 0xff);
    return write_bytes(fd, &low, 1);
}

std::int64_t fd_write_text(int fd, const std::string& text) {
    return write_bytes(fd, text.data(), text.size());
}

std::int64_t fd_write_number(int fd, double number) {
    // Fixed notation needs up to 309 integer digits for the largest double.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        return -1;
    }
    return write_bytes(fd, buffer, static_cast<std::size_t>(end - buffer));
}

std::int64_t fd_write_newline(int fd) {
    return fd_write_byte(fd, '\n');
}

bool fd_at_end(int fd) {
    return ends_file(fd, peek(fd, 1));
}

bool fd_at_line_end(int fd) {
    std::int64_t size = 0;
    if (!can_give_back(fd, size)) {
        return at_line_end_bytewise(fd);
    }
    const peeked next = peek(fd, 2);
    return ends_file(fd, next, size) || next.bytes[0] == '\n' ||
           (next.got == 2 && next.bytes[0] == '\r' && next.bytes[1] == '\n');
}

bool fd_at_line_end_bytewise(int fd) {
    return at_line_end_bytewise(fd);
}

std::string fd_read_line(int fd) {
    byte_source in(fd, reading::blocks);
    return read_line(in);
}

std::string fd_read_line_bytewise(int fd) {
    byte_source in(fd, reading::bytewise);
    return read_line(in);
}

std::string fd_read_raw_line(int fd) {
    // After fd_read_line() the next bytes are the ending: single reads take
    // it without reading ahead and giving back.
    byte_source in(fd, reading::blocks, 2);
    return read_raw_line(in);
}

std::string fd_read_raw_line_bytewise(int fd) {
    byte_source in(fd, reading::bytewise);
    return read_raw_line(in);
}

double fd_read_number(int fd) {
    byte_source in(fd, reading::blocks);
    return read_number(in);
}

double fd_read_number_bytewise(int fd) {
    byte_source in(fd, reading::bytewise);
    return read_number(in);
}

std::string fd_read_all(int fd) {
    const std::int64_t size = fd_size(fd);
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return {}; // a file larger than memory: the failure value, not an exception
    }
    const auto got = ::read(fd, bytes.data(), bytes.size());
    if (got < 0) {
        return {};
    }
    bytes.resize(static_cast<std::size_t>(got));
    const auto nul = bytes.find('\0');
    if (nul != std::string::npos) {
        bytes.resize(nul);
    }
    return bytes;
}

int fd_temporary(const std::string& text) {
    const std::string directory = directory_get_temporary();
    if (directory.empty()) {
        return -1;
    }
    std::string pattern = directory + "temp.XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // A file that does not hold the whole text is no use to the caller.
    if (text.size() > UINT32_MAX ||
        fd_write_text(fd, text) != static_cast<std::int64_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return -1;
    }
    return fd;
}

} // namespace about
