// Compile-check stand-in: <unistd.h> with FreeBSD's sysconf names. The calls
// themselves are declared alike on both systems and come from the system's
// header; the names that sysconf takes are numbered differently, so FreeBSD's
// numbers replace those of the names this code uses.
#pragma once
#pragma GCC system_header // quiet about #include_next, a compiler extension

#include_next <unistd.h>

#undef _SC_PAGESIZE
#undef _SC_PAGE_SIZE
#undef _SC_NPROCESSORS_CONF
#undef _SC_NPROCESSORS_ONLN
#undef _SC_OPEN_MAX
#define _SC_OPEN_MAX 5
#define _SC_PAGESIZE 47
#define _SC_PAGE_SIZE _SC_PAGESIZE
#define _SC_NPROCESSORS_CONF 57
#define _SC_NPROCESSORS_ONLN 58
