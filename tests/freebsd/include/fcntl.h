// Compile-check stand-in: FreeBSD 14's <fcntl.h>, declarations only. Its flag
// and command values are FreeBSD's own (most differ from Linux's), so this
// header stands alone: including the system's <fcntl.h> as well would be an
// error of its own (the macros are defined twice).
#pragma once

#include <sys/types.h>

// Open flags.
#define O_RDONLY 0x0000
#define O_WRONLY 0x0001
#define O_RDWR 0x0002
#define O_ACCMODE 0x0003
#define O_NONBLOCK 0x0004
#define O_APPEND 0x0008
#define O_SYNC 0x0080
#define O_NOFOLLOW 0x0100
#define O_CREAT 0x0200
#define O_TRUNC 0x0400
#define O_EXCL 0x0800
#define O_NOCTTY 0x8000
#define O_DIRECTORY 0x00020000
#define O_EXEC 0x00040000
#define O_CLOEXEC 0x00100000
#define O_PATH 0x00400000
#define O_RESOLVE_BENEATH 0x00800000
#define O_DSYNC 0x01000000
// openat with an empty path reopens the descriptor itself (FreeBSD 14).
#define O_EMPTY_PATH 0x02000000

#define AT_FDCWD -100
#define AT_SYMLINK_NOFOLLOW 0x0200
#define AT_REMOVEDIR 0x0800
// The *at calls act on the descriptor itself when the path is empty.
#define AT_EMPTY_PATH 0x4000

// Commands.
#define F_DUPFD 0
#define F_GETFD 1
#define F_SETFD 2
#define F_GETFL 3
#define F_SETFL 4
#define F_DUPFD_CLOEXEC 17
#define FD_CLOEXEC 1

#ifdef __cplusplus
extern "C" {
#endif

int open(const char* path, int flags, ...);
int openat(int fd, const char* path, int flags, ...);
int fcntl(int fd, int command, ...);

#ifdef __cplusplus
}
#endif
