// Compile-check stand-in: FreeBSD's kernel memory library as its manual pages
// describe it, declarations only.
#pragma once

#include <sys/types.h>

// Opaque: only the library looks inside a handle.
typedef struct kvm_handle kvm_t;

// One swap device, or with a one-entry array the totals over all of them.
// The counts are in pages. The name's length and the reserved words are this
// stand-in's own; the backend reads only the two counts.
struct kvm_swap {
    char ksw_devname[32];
    u_int ksw_used;
    u_int ksw_total;
    int ksw_flags;
    u_int ksw_reserved[2];
};

#ifdef __cplusplus
extern "C" {
#endif

kvm_t* kvm_open(const char* execfile, const char* corefile, const char* swapfile, int flags,
                const char* errstr);
int kvm_getswapinfo(kvm_t* kd, struct kvm_swap* swap_ary, int swap_max, int flags);
int kvm_close(kvm_t* kd);

#ifdef __cplusplus
}
#endif
