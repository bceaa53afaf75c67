// The identity record from uname(3), the same on every kernel we support.
#include "kernel/kernel.h"

#include <cstring>
#include <sys/utsname.h>

namespace about {
namespace {

// Linux's fields are shorter than ours and FreeBSD's as long: copying up to
// the NUL and terminating the last byte fits both.
void copy_field(char (&to)[kernel_field_size], const char* from) {
    std::strncpy(to, from, kernel_field_size - 1);
    to[kernel_field_size - 1] = '\0';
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
