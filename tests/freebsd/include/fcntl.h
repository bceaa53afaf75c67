// Compile-check stand-in: the system's <fcntl.h> and what FreeBSD's has beyond
// it. FreeBSD 14 reopens a descriptor opened with O_PATH through openat with
// an empty path and this flag.
#pragma once
#pragma GCC system_header // quiet about #include_next, a compiler extension

#include_next <fcntl.h>

#define O_EMPTY_PATH 0x02000000
