// The identity record from uname(3), the same on every kernel we support.
#include "kernel/kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/utsname.h>

namespace about {
namespace {

// Linux's fields are shorter than ours and FreeBSD's as long: copying up to
// the NUL, or the last byte we can terminate, fits both. The rest is zeroed.
template <std::size_t N>
void copy_field(char (&to)[kernel_field_size], const char (&from)[N]) {
    const std::size_t length = strnlen(from, std::min(N, kernel_field_size - 1));
    std::memcpy(to, from, length);
    std::memset(to + length, 0, kernel_field_size - length);
}

} // namespace

int kernel_uname(kernel_identity* record) {
    struct utsname info {};
    if (uname(&info) != 0) {
        return -1;
    }
    copy_field(record->system_name, info.sysname);
    copy_field(record->node_name, info.nodename);
    copy_field(record->release, info.release);
    copy_field(record->version, info.version);
    copy_field(record->machine, info.machine);
    return 0;
}

} // namespace about
