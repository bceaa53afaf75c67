// Unbuffered access to files through plain descriptors, for line-by-line
// parsing of small text files. Nothing is kept between calls: each call
// reads what it needs from the descriptor's position, and the position
// after it is that of a reader taking one byte at a time. On a regular file
// (or a block device) the line and number readers read blocks and seek back
// to just past the bytes they took, and the tests peek and give the bytes
// back; on a pipe, a terminal or a socket every byte is one read call, and a
// peeked byte cannot be given back there.
//
// -1 stands for no descriptor and is the failure value of descriptors,
// positions and write results; sizes, link counts, bytes and numbers fail as
// 0; texts as the empty text. Nothing throws or prints. The caller owns every
// descriptor returned here and closes it with fd_close(); each is closed on
// exec, so the programs the caller starts do not inherit it.
#pragma once

#include <cstdint>
#include <string>

namespace about {

// Open modes for fd_open().
enum fd_mode : int {
    fd_mode_read = 0,        // "rb": the file must exist
    fd_mode_write = 1,       // "wb": created when missing, emptied when present
    fd_mode_read_write = 2,  // "w+b": created when missing, emptied when present
    fd_mode_append = 3,      // "ab": every write appends; created when missing
    fd_mode_read_append = 4, // "a+b": read and append; created when missing
};

// Opens the normalised path in one of the modes 0 to 4; -1 on failure or for
// any other mode (nothing is opened then).
int fd_open(const std::string& path, int mode);
int fd_open_read(const std::string& path);
int fd_open_write(const std::string& path);
int fd_open_append(const std::string& path);

// The platform's close result (0 or -1).
int fd_close(int fd);

// Size of the file in bytes; 0 on failure.
std::int64_t fd_size(int fd);

// Number of hard links of the file; 0 on failure.
std::uint64_t fd_hardlink_count(int fd);

// Current position; -1 on failure.
std::int64_t fd_tell(int fd);

// Moves the position by offset from the current one; the new position or -1.
std::int64_t fd_seek(int fd, std::int64_t offset);

// Rewinds to 0 and truncates the file to nothing; 0 on success, -1 otherwise.
int fd_clear(int fd);

// The next byte (0 to 255); 0 at the end of the file or on error.
int fd_read_byte(int fd);

// One write call each; the number of bytes written or -1. A short write is
// not continued. Texts of 4 GiB or more are not supported.
std::int64_t fd_write_byte(int fd, int byte);
std::int64_t fd_write_text(int fd, const std::string& text);
// Fixed notation with six decimals, whatever the process locale: 1.500000.
std::int64_t fd_write_number(int fd, double number);
std::int64_t fd_write_newline(int fd);

// True at the end of the file, on a read error, before a NUL byte, or when
// the position lies beyond the end. Never moves the position.
bool fd_at_end(int fd);

// True when fd_at_end() holds or the next bytes are a line ending: a line
// feed, or a carriage return with a line feed. Never moves the position.
bool fd_at_line_end(int fd);

// The next line without its ending. The ending (LF, or CR LF) is left in the
// stream; fd_read_raw_line() consumes it. A NUL byte ends the line and is
// consumed. Reading a text file line by line:
//     while (!fd_at_end(fd)) { line = fd_read_line(fd); fd_read_raw_line(fd); }
std::string fd_read_line(int fd);

// Text up to and including the next line feed (NUL, end of file or an error
// stop earlier, without the stopping byte).
std::string fd_read_raw_line(int fd);

// A decimal number (optional sign, digits, at most one point, no exponent)
// after any line feeds and carriage returns; 0 when none can be read. The
// byte that ends the number is consumed. Independent of the process locale.
double fd_read_number(int fd);

// The file from the current position, in one read call, cut at the first
// NUL byte; empty on error.
std::string fd_read_all(int fd);

// A new file "temp.XXXXXX" in the temporary directory holding the text,
// opened for reading and writing at position 0; -1 on failure. The file is
// left in place.
int fd_temporary(const std::string& text);

} // namespace about
