// Compile-check stand-in: FreeBSD's sysctl interface as its manual pages
// describe it, declarations only. Like the real header it expects
// <sys/types.h> (u_int, size_t) to be included first.
#pragma once

#define CTL_KERN 1
#define CTL_HW 6

#define HW_MODEL 2
#define HW_NCPU 3

#define KERN_PROC 14
#define KERN_PROC_PATHNAME 12

#ifdef __cplusplus
extern "C" {
#endif

int sysctl(const int* name, u_int namelen, void* oldp, size_t* oldlenp, const void* newp,
           size_t newlen);
int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, const void* newp, size_t newlen);

#ifdef __cplusplus
}
#endif
