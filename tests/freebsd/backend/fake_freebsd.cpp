// The fake FreeBSD machine (fake_freebsd.h). Built, like the backend, against
// the stand-in headers, so these definitions take FreeBSD's types, sizes and
// numbers; they replace the C library's uname and sysconf in the whole test
// program.
#include "fake_freebsd.h"

// clang-format off
#include <sys/types.h>
// clang-format on
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <kvm.h>
#include <sys/sysctl.h>
#include <sys/utsname.h>
#include <unistd.h>

struct kvm_handle {
    bool open;
};

namespace about::fake_freebsd {
namespace {

// FreeBSD's numbers, from its <sys/sysctl.h> and <sys/unistd.h>, written out
// here rather than taken from the stand-ins, so that a wrong stand-in makes
// the backend ask for something this machine does not know.
constexpr int ctl_kern = 1, ctl_hw = 6, hw_model = 2, hw_ncpu = 3, kern_proc = 14,
              kern_proc_pathname = 12;
constexpr int sc_pagesize = 47;

machine current;
calls made;
kvm_handle handle{false};

// What the kernel's SYSCTL_OUT does with an answer of `size` bytes: with no
// buffer, only the length; else as much as fits, and ENOMEM (with the length
// copied) when that is not all of it.
int answer(const void* data, std::size_t size, void* oldp, std::size_t* oldlenp) {
    if (oldlenp == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (oldp == nullptr) {
        *oldlenp = size;
        return 0;
    }
    const std::size_t room = *oldlenp;
    std::memcpy(oldp, data, std::min(room, size));
    if (room < size) {
        errno = ENOMEM;
        return -1;
    }
    *oldlenp = size;
    return 0;
}

int unknown() {
    errno = ENOENT;
    return -1;
}

int answer_text(const std::optional<std::string>& text, void* oldp, std::size_t* oldlenp) {
    if (!text || text->empty()) {
        return unknown();
    }
    return answer(text->c_str(), text->size() + 1, oldp, oldlenp); // the NUL counts
}

int answer_int(const std::optional<std::int32_t>& value, void* oldp, std::size_t* oldlenp) {
    if (!value) {
        return unknown();
    }
    const int out = *value;
    return answer(&out, sizeof out, oldp, oldlenp);
}

int answer_unsigned(const std::optional<unsigned_value>& value, void* oldp, std::size_t* oldlenp) {
    if (!value) {
        return unknown();
    }
    if (value->width == 4) {
        const u_int out = static_cast<u_int>(value->value);
        return answer(&out, sizeof out, oldp, oldlenp);
    }
    const std::uint64_t out = value->value;
    return answer(&out, sizeof out, oldp, oldlenp);
}

int by_name(const std::string& name, void* oldp, std::size_t* oldlenp) {
    if (name == "hw.model") {
        return answer_text(current.hw_model, oldp, oldlenp);
    }
    if (name == "hw.ncpu") {
        return answer_int(current.hw_ncpu, oldp, oldlenp);
    }
    if (name == "kern.smp.cores") {
        return answer_int(current.smp_cores, oldp, oldlenp);
    }
    if (name == "vm.stats.vm.v_page_count") {
        return answer_unsigned(current.page_count, oldp, oldlenp);
    }
    if (name == "vm.stats.vm.v_free_count") {
        return answer_unsigned(current.free_count, oldp, oldlenp);
    }
    if (name == "kern.proc.pathname.-1") {
        return answer_text(current.program_path, oldp, oldlenp);
    }
    return unknown();
}

void copy_field(char (&to)[SYS_NMLN], const std::string& from) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from.data(), std::min(from.size(), sizeof to - 1));
}

} // namespace

void set_machine(const machine& value) {
    current = value;
    made = calls{};
    handle.open = false;
}

const calls& recorded() {
    return made;
}

} // namespace about::fake_freebsd

using about::fake_freebsd::current;
using about::fake_freebsd::made;

extern "C" {

int sysctl(const int* name, u_int namelen, void* oldp, size_t* oldlenp, const void* newp,
           size_t newlen) {
    if (newp != nullptr || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    using namespace about::fake_freebsd;
    std::string dotted;
    if (namelen == 2 && name[0] == ctl_hw && name[1] == hw_model) {
        dotted = "hw.model";
    } else if (namelen == 2 && name[0] == ctl_hw && name[1] == hw_ncpu) {
        dotted = "hw.ncpu";
    } else if (namelen == 4 && name[0] == ctl_kern && name[1] == kern_proc &&
               name[2] == kern_proc_pathname && name[3] == -1) {
        dotted = "kern.proc.pathname.-1"; // the calling process
    }
    return about::fake_freebsd::by_name(dotted, oldp, oldlenp);
}

int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, const void* newp, size_t newlen) {
    if (newp != nullptr || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    const std::string dotted = name;
    // The numbered names are sysctl's alone.
    if (dotted.rfind("kern.proc.pathname", 0) == 0) {
        return about::fake_freebsd::unknown();
    }
    return about::fake_freebsd::by_name(dotted, oldp, oldlenp);
}

int uname(struct utsname* name) {
    if (!current.uname_works) {
        errno = EFAULT;
        return -1;
    }
    about::fake_freebsd::copy_field(name->sysname, current.sysname);
    about::fake_freebsd::copy_field(name->nodename, current.nodename);
    about::fake_freebsd::copy_field(name->release, current.release);
    about::fake_freebsd::copy_field(name->version, current.version);
    about::fake_freebsd::copy_field(name->machine, current.machine);
    return 0;
}

// The C library's own, under the name it also exports.
long __sysconf(int name);

// FreeBSD's page size name answers from the machine; every other name goes
// to the C library, since the rest of this program (the sanitizers' runtime
// among them, before main) asks in Linux's numbering. Nothing here may
// allocate.
long sysconf(int name) {
    if (name == about::fake_freebsd::sc_pagesize) {
        return current.page_size;
    }
    return __sysconf(name);
}

// One handle at a time, as the backend uses it: a second open before the
// close shows a handle that was never closed.
kvm_t* kvm_open(const char*, const char* corefile, const char*, int flags, const char*) {
    ++made.kvm_opened;
    made.kvm_corefile = corefile == nullptr ? "(null)" : corefile;
    if (!current.kvm_open_works || flags != O_RDONLY || about::fake_freebsd::handle.open) {
        return nullptr;
    }
    about::fake_freebsd::handle.open = true;
    return &about::fake_freebsd::handle;
}

int kvm_close(kvm_t* kd) {
    ++made.kvm_closed;
    if (kd != &about::fake_freebsd::handle || !kd->open) {
        errno = EINVAL;
        return -1;
    }
    kd->open = false;
    return 0;
}

// As libkvm does on a running system: the first swap_max - 1 devices each in
// an entry, then the totals over all devices in the entry after the last one
// filled; answers that entry's index.
int kvm_getswapinfo(kvm_t* kd, struct kvm_swap* swap_ary, int swap_max, int flags) {
    if (kd != &about::fake_freebsd::handle || !kd->open || flags != 0 || !current.swap_info_works) {
        return -1;
    }
    std::memset(swap_ary, 0, sizeof *swap_ary * static_cast<std::size_t>(std::max(swap_max, 0)));
    struct kvm_swap total {};
    int devices = 0;
    for (const auto& device : current.swap) {
        if (devices < swap_max - 1) {
            swap_ary[devices].ksw_used = device.used;
            swap_ary[devices].ksw_total = device.total;
        }
        total.ksw_used += device.used;
        total.ksw_total += device.total;
        ++devices;
    }
    const int index = std::min(devices, swap_max - 1);
    if (index >= 0) {
        swap_ary[index] = total;
    }
    return index;
}

} // extern "C"
