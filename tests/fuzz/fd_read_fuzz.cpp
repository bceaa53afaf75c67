// The descriptor readers over any file bytes, in a memory file. The first
// byte chooses how many of the following bytes are a program of reads mixed at
// random; the rest is the file. The program runs twice in step, once with the
// block reading regular files get and once byte at a time as pipes are read,
// and every answer and position must agree. Besides the mixed program, the
// documented reading loops run over the whole file and are checked against
// the bytes.
#include "util/fs/detail/fd_io_bytewise.h"
#include "util/fs/fd_io.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

int file = -1;
int twin = -1; // the same bytes, for the byte-at-a-time reading

void load_into(int fd, const std::string& bytes) {
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
}

void load(const std::string& bytes) {
    load_into(file, bytes);
}

std::int64_t position_of(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

std::int64_t position() {
    return position_of(file);
}

// Every loop must move forward: a step that reads nothing while the tests say
// there is more would hang its caller.
void check_progress(std::int64_t before) {
    if (position() <= before) {
        std::abort();
    }
}

// The lines as the documented loop reads them from a text without NUL bytes:
// cut at line feeds, a carriage return before a line feed dropped. (A NUL ends
// a line and the loop's tests alike, so past one only progress is checked.)
std::vector<std::string> expected_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto feed = text.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, feed - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = feed + 1;
    }
    return lines;
}

void check_line_loop(const std::string& text) {
    load(text);
    std::vector<std::string> lines;
    while (!about::fd_at_end(file)) {
        const std::int64_t before = position();
        lines.push_back(about::fd_read_line(file));
        about::fd_read_raw_line(file);
        check_progress(before);
    }
    if (text.find('\0') == std::string::npos && lines != expected_lines(text)) {
        std::abort();
    }
}

void check_raw_line_loop(const std::string& text) {
    load(text);
    std::string joined;
    while (!about::fd_at_end(file)) {
        const std::int64_t before = position();
        const std::string line = about::fd_read_raw_line(file);
        const auto feed = line.find('\n');
        if (feed != std::string::npos && feed + 1 != line.size()) {
            std::abort();
        }
        joined += line;
        check_progress(before);
    }
    if (text.find('\0') == std::string::npos && joined != text) {
        std::abort();
    }
}

void check_number_loop(const std::string& text) {
    load(text);
    while (!about::fd_at_end(file)) {
        const std::int64_t before = position();
        if (std::isnan(about::fd_read_number(file))) {
            std::abort();
        }
        check_progress(before);
    }
}

// [+-] digits [. digits], or [+-] . digits: what fd_read_number takes whole.
bool is_plain_number(const std::string& text) {
    std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// A file that holds only a number reads as strtod reads it in the C locale
// (the fuzzer never changes the process locale).
void check_sole_number(const std::string& text) {
    if (!is_plain_number(text)) {
        return;
    }
    load(text);
    const double read = about::fd_read_number(file);
    const double expected = std::strtod(text.c_str(), nullptr);
    if (!(read == expected)) {
        std::abort();
    }
}

// The tests peek and give the byte back, whatever comes before them.
void check_tests_keep_position() {
    const std::int64_t before = position();
    about::fd_at_end(file);
    about::fd_at_line_end(file);
    if (position() != before) {
        std::abort();
    }
}

// Equal answers, compared as texts, or equal failures to be numbers.
void check_same(const std::string& blocks, const std::string& bytes) {
    if (blocks != bytes || position() != position_of(twin)) {
        std::abort();
    }
}

std::string number_text(double number) {
    return std::isnan(number) ? "nan" : std::to_string(number);
}

void run_program(const std::string& program, const std::string& text) {
    load(text);
    load_into(twin, text);
    for (const char step : program) {
        check_tests_keep_position();
        switch (static_cast<unsigned char>(step) % 7) {
        case 0:
            check_same(about::fd_read_line(file), about::fd_read_line_bytewise(twin));
            break;
        case 1:
            check_same(about::fd_read_raw_line(file), about::fd_read_raw_line_bytewise(twin));
            break;
        case 2: {
            const double number = about::fd_read_number(file);
            if (std::isnan(number)) {
                std::abort();
            }
            check_same(number_text(number), number_text(about::fd_read_number_bytewise(twin)));
            break;
        }
        case 3:
            check_same(std::to_string(about::fd_read_byte(file)),
                       std::to_string(about::fd_read_byte(twin)));
            break;
        case 4: {
            // Past the end: the tests must still answer without reading.
            const int by = static_cast<unsigned char>(step) / 7 % 8;
            about::fd_seek(file, by);
            about::fd_seek(twin, by);
            break;
        }
        case 5:
            check_same(std::to_string(about::fd_at_line_end(file)),
                       std::to_string(about::fd_at_line_end_bytewise(twin)));
            break;
        default:
            check_same(about::fd_read_all(file), about::fd_read_all(twin));
            break;
        }
    }
    check_tests_keep_position();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = memfd_create("fd_read_fuzz", MFD_CLOEXEC);
    twin = memfd_create("fd_read_fuzz_twin", MFD_CLOEXEC);
    if (file < 0 || twin < 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t program_size = std::min<std::size_t>(data[0] % 32, size - 1);
    const std::string program(reinterpret_cast<const char*>(data) + 1, program_size);
    const std::string text(reinterpret_cast<const char*>(data) + 1 + program_size,
                           size - 1 - program_size);
    check_line_loop(text);
    check_raw_line_loop(text);
    check_number_loop(text);
    check_sole_number(text);
    run_program(program, text);
    return 0;
}
