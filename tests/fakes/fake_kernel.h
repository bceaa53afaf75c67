// A kernel whose answers a test chooses. Every query counts its calls.
#pragma once

#include "kernel/kernel.h"

#include <cstdint>
#include <string>

namespace about::fake {

struct kernel_state {
    bool uname_fails = false;
    std::string system_name = "FakeOS", node_name = "fakehost", release = "1.0-FAKE",
                version = "FakeOS 1.0 #0", machine = "amd64";

    int cpu_model_result = 0;
    std::string cpu_model = "Fake CPU @ 3.00GHz";

    int processor_count_result = 0;
    std::int32_t processor_count = 8;
    int core_count_result = 0;
    std::int32_t core_count = 4;

    long page_size = 4096;
    int page_count_result = 0;
    std::uint64_t page_count = 2097152; // 8 GiB
    int free_count_result = 0;
    std::uint64_t free_count = 1048576; // 4 GiB

    int swap_result = 0;
    std::uint32_t swap_used = 0, swap_total = 0;

    int executable_result = 0;
    std::string executable_path = "/usr/local/bin/about-this-computer";

    bool has_cpuid = true;
    char vendor[13] = "GenuineIntel";
    bool hypervisor_bit = false;
    char hypervisor[13] = "KVMKVMKVM\0\0";

    struct {
        int uname = 0, cpu_model = 0, processor_count = 0, core_count = 0, page_count = 0,
            free_count = 0, swap = 0, page_size = 0, executable_path = 0, cpuid = 0,
            cpuid_hypervisor = 0;
    } calls;
};

// The state every fake query reads; a test sets it before the first probe call.
kernel_state& kernel();

} // namespace about::fake
