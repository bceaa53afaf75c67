// Operating-system identity. Each probe fetches its fact once per process and
// answers "(null)" when it cannot be had.
#pragma once

#include <string>

namespace about {

std::string os_device_name();        // host name
std::string os_product_name();       // kernel name, " ", kernel release
std::string os_kernel_name();        // e.g. "FreeBSD", "Linux"
std::string os_kernel_release();     // e.g. "14.1-RELEASE"
std::string os_kernel_version();     // the kernel's build text
std::string os_architecture();       // trimmed output of "uname -m"
std::string os_is_virtual_machine(); // "YES" or "NO"

// The hypervisor test behind os_is_virtual_machine, for a 12-byte signature
// read from the processor (EBX, ECX, EDX of leaf 0x40000000).
bool is_known_hypervisor(const char (&signature)[12]);

} // namespace about
