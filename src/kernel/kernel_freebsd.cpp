// The FreeBSD backend: sysctl for the model, counts, memory and the program's
// path, the kernel memory library for swap (the identity is kernel_uname.cpp).
#include "kernel/kernel.h"

// clang-format off
// FreeBSD's manual pages put the basic types before the other headers.
#include <sys/types.h>
// clang-format on
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <kvm.h>
#include <sys/sysctl.h>
#include <unistd.h>

namespace about {
namespace {

// A text into buffer (capacity bytes); fails when it does not fit or the
// kernel's answer is not NUL-terminated.
template <std::size_t N>
int read_text(const int (&name)[N], char* buffer, std::size_t capacity) {
    std::size_t size = capacity;
    if (sysctl(name, N, buffer, &size, nullptr, 0) != 0 || size == 0 || buffer[size - 1] != '\0') {
        return -1;
    }
    return 0;
}

// Older releases answer these in 32 bits: the zeroed upper half of the
// little-endian 64-bit buffer then stays 0.
int read_pages(const char* name, std::uint64_t* value) {
    std::uint64_t pages = 0;
    std::size_t size = sizeof pages;
    if (sysctlbyname(name, &pages, &size, nullptr, 0) != 0) {
        return -1;
    }
    *value = pages;
    return 0;
}

constexpr int model_name[] = {CTL_HW, HW_MODEL};
constexpr int ncpu_name[] = {CTL_HW, HW_NCPU};
// -1: the calling process.
constexpr int path_name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};

} // namespace

int kernel_cpu_model(char* buffer, std::size_t* length) {
    return read_text(model_name, buffer, *length);
}

// The counts are preset to -1, which the callers take as no count, in case
// the kernel answers without writing them.
int kernel_processor_count(std::int32_t* value) {
    std::int32_t count = -1;
    std::size_t size = sizeof count;
    if (sysctl(ncpu_name, std::size(ncpu_name), &count, &size, nullptr, 0) != 0) {
        return -1;
    }
    *value = count;
    return 0;
}

// kern.smp.cores reads -1 (or 0) until the scheduler has worked out the
// topology: no count.
int kernel_core_count(std::int32_t* value) {
    std::int32_t count = -1;
    std::size_t size = sizeof count;
    if (sysctlbyname("kern.smp.cores", &count, &size, nullptr, 0) != 0 || count < 1) {
        return -1;
    }
    *value = count;
    return 0;
}

int kernel_page_count(std::uint64_t* value) {
    return read_pages("vm.stats.vm.v_page_count", value);
}

int kernel_free_page_count(std::uint64_t* value) {
    return read_pages("vm.stats.vm.v_free_count", value);
}

long kernel_page_size() {
    return sysconf(_SC_PAGESIZE);
}

int kernel_swap_pages(std::uint32_t* used, std::uint32_t* total) {
    // No error buffer: the library then prints nothing.
    kvm_t* kd = kvm_open(nullptr, "/dev/null", "/dev/null", O_RDONLY, nullptr);
    if (kd == nullptr) {
        return -1;
    }
    // With one entry, that entry holds the totals over all swap devices.
    struct kvm_swap swap {};
    const int result = kvm_getswapinfo(kd, &swap, 1, 0);
    kvm_close(kd);
    if (result == -1) {
        return -1;
    }
    *used = swap.ksw_used;
    *total = swap.ksw_total;
    return 0;
}

// The length query's answer counts the NUL, as the interface promises.
int kernel_executable_path(char* buffer, std::size_t* length) {
    if (buffer != nullptr) {
        return read_text(path_name, buffer, *length);
    }
    std::size_t needed = 0;
    if (sysctl(path_name, std::size(path_name), nullptr, &needed, nullptr, 0) != 0) {
        return -1;
    }
    *length = needed;
    return 0;
}

} // namespace about
