// A FreeBSD 14 machine in place of the C library's uname and sysconf and of
// FreeBSD's sysctl, sysctlbyname and kernel memory library, for the FreeBSD
// backend built against the stand-in headers. Each call answers from the
// machine a test sets, the way FreeBSD's kernel and libraries do: sysctl
// copies what fits and fails with ENOMEM when the buffer is too small, an
// unknown name fails with ENOENT, the swap totals land in the entry after the
// devices the caller made room for.
//
// This header includes no system header, so a test that includes it sees the
// host's declarations only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace about::fake_freebsd {

// An unsigned sysctl: the kernel answers it in `width` bytes.
struct unsigned_value {
    std::uint64_t value;
    unsigned width; // 4 (u_int, FreeBSD 14) or 8
};

struct swap_device {
    std::uint32_t used, total; // pages
};

struct machine {
    // uname; false fails it.
    bool uname_works = true;
    std::string sysname = "FreeBSD", nodename = "beastie.example.org", release = "14.1-RELEASE",
                version = "FreeBSD 14.1-RELEASE releng/14.1-n267679-10e31f0946d8 GENERIC",
                machine = "amd64";

    // sysctl values; an empty optional is a name the kernel does not know.
    std::optional<std::string> hw_model = std::string("Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz");
    std::optional<std::int32_t> hw_ncpu = 6;
    std::optional<std::int32_t> smp_cores = 6; // -1 when the topology is unknown
    std::optional<unsigned_value> page_count = unsigned_value{4194304, 4}; // 16 GiB
    std::optional<unsigned_value> free_count = unsigned_value{3145728, 4}; // 12 GiB
    // The program's path; empty: vn_fullpath finds none (ENOENT).
    std::optional<std::string> program_path = std::string("/usr/local/bin/about-this-computer");

    long page_size = 4096; // sysconf(_SC_PAGESIZE), FreeBSD's number

    bool kvm_open_works = true;
    bool swap_info_works = true;
    std::vector<swap_device> swap = {{262144, 524288}}; // 1 GiB of 2 in use
};

// What the backend asked for; reset with the machine.
struct calls {
    int kvm_opened = 0, kvm_closed = 0;
    std::string kvm_corefile; // the last kvm_open's core file argument
};

// Sets the machine every fake call answers from, and clears the calls.
void set_machine(const machine& value);
const calls& recorded();

} // namespace about::fake_freebsd
