// Compile-check stand-in: FreeBSD's uname record, declarations only. Its
// fields are 256 bytes each, unlike Linux's 65, so code that assumes either
// size is checked against FreeBSD's.
#pragma once

#define SYS_NMLN 256

struct utsname {
    char sysname[SYS_NMLN];
    char nodename[SYS_NMLN];
    char release[SYS_NMLN];
    char version[SYS_NMLN];
    char machine[SYS_NMLN];
};

#ifdef __cplusplus
extern "C" {
#endif

int uname(struct utsname* name);

#ifdef __cplusplus
}
#endif
