// The readers of fd_io.h that take more than one byte, reading one byte per
// read call on every descriptor. This is how fd_io.h reads pipes, terminals
// and sockets, whose bytes cannot be given back; on a regular file the block
// reading of fd_io.h must give the same texts and positions, which the tests
// and the fuzz target check against these. Not installed.
#pragma once

#include <string>

namespace about {

bool fd_at_line_end_bytewise(int fd);
std::string fd_read_line_bytewise(int fd);
std::string fd_read_raw_line_bytewise(int fd);
double fd_read_number_bytewise(int fd);

} // namespace about
