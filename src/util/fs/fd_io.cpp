#include "util/fs/fd_io.h"

#include "util/fs/path.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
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

bool beyond_end(int fd) {
    return fd_tell(fd) > fd_size(fd);
}

std::int64_t write_bytes(int fd, const char* bytes, std::size_t size) {
    // The count is a 32-bit one by contract.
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
    const int fd = ::dup(::fileno(stream));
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
    unsigned char byte = 0;
    const auto got = ::read(fd, &byte, 1);
    const std::int64_t position = fd_tell(fd);
    const std::int64_t size = fd_size(fd);
    if (got == 1) {
        fd_seek(fd, -1);
    }
    // Nothing is read at or beyond the end, so the position stays put there.
    return got < 0 || byte == 0 || position > size;
}

bool fd_at_line_end(int fd) {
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

std::string fd_read_line(int fd) {
    std::string line = fd_read_raw_line(fd);
    if (!line.empty() && line.back() == '\n') {
        // Leave the ending in the stream for fd_read_raw_line().
        const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
        const int ending = crlf ? 2 : 1;
        fd_seek(fd, -ending);
        for (int i = 0; i < ending; ++i) {
            line.pop_back();
        }
    }
    return line;
}

std::string fd_read_raw_line(int fd) {
    std::string line;
    unsigned char byte = 0;
    while (read_one(fd, byte) && byte != 0) {
        line.push_back(static_cast<char>(byte));
        if (byte == '\n') {
            break;
        }
    }
    return line;
}

double fd_read_number(int fd) {
    int c = fd_read_byte(fd);
    while (c == '\n' || c == '\r') {
        c = fd_read_byte(fd);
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
        c = fd_read_byte(fd);
        if (c == '.') {
            point = true;
            taken.push_back('.');
        } else if (is_digit(c)) {
            taken.push_back(static_cast<char>(c));
        } else {
            return 0.0;
        }
    } else {
        return 0.0;
    }
    while (!beyond_end(fd)) {
        c = fd_read_byte(fd);
        if (c == '.') {
            if (point) {
                break;
            }
            point = true;
            taken.push_back('.');
        } else if (!is_digit(c) || beyond_end(fd)) {
            break;
        } else {
            taken.push_back(static_cast<char>(c));
        }
    }
    return parse_number(taken);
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
    const int fd = ::mkstemp(pattern.data());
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
