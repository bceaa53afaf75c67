/*
 * Supplies the system's identity: names and versions from the kernel identity record, the
 * architecture from a child process, and the virtual-machine answer from the product name and the
 * processor's hypervisor leaves. The public probes pair a cache with a fetch function. The
 * virtual-machine fetch asks for the product name, which asks for the kernel name and release;
 * this chain must stay free of cycles, since each link runs inside a once-only call.
 */
#include "probes/host/os.h"

#include "kernel/kernel.h"
#include "probes/probe.h"
#include "util/env.h"
#include "util/text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace about {
namespace {

text_probe_cache device_name_cache, product_name_cache, kernel_name_cache, kernel_release_cache,
    kernel_version_cache, architecture_cache, virtual_machine_cache;

// The member pointer selects which text of the record to copy. A failure gives the empty text,
// which cached_text turns into "(null)".
std::string uname_field(char (kernel_identity::*field)[kernel_field_size]) {
    kernel_identity record{};
    if (kernel_uname(&record) != 0) {
        return {};
    }
    const char* text = record.*field;
    return std::string(text, strnlen(text, kernel_field_size));
}

std::string run_uname_m() {
    FILE* pipe = nullptr;
    {
        // The child's shell reads the environment copied at fork time.
        const auto lock = env_lock();
        pipe = popen("uname -m", "r");
    }
    if (pipe == nullptr) {
        return {};
    }
    std::string text;
    char chunk[1024];
    for (;;) {
        // Runs after the environment lock is released, so a slow child does not hold up other
        // threads. End of output and a read error both end the loop, keeping what has arrived.
        const ssize_t got = read(fileno(pipe), chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    text_trim_end(text, " \t\n\r"); // a vertical tab or form feed is kept
    // Closes the pipe and waits for the child. Its exit status is not used; the collected text
    // alone decides the answer.
    pclose(pipe);
    return text;
}

// Each entry must supply at least 12 bytes, because the comparison reads exactly that many; hence
// the written-out zero bytes that pad the nine letters of the KVM entry.
constexpr std::array<const char*, 13> hypervisor_signatures = {
    "VBoxVBoxVBox", "bhyve bhyve ", "KVMKVMKVM\0\0\0", "TCGTCGTCGTCG", "Microsoft Hv",
    "MicrosoftXTA", " lrpepyh  vr", "VMwareVMware",    "XenVMMXenVMM", "ACRNACRNACRN",
    " QNXQVMBSQG ", "GenuineIntel", "VirtualApple",
};

std::string detect_virtual_machine() {
    if (os_product_name().rfind("wine", 0) == 0) {
        return "YES";
    }
    cpuid_registers regs{};
    // Bit 31 of ECX in leaf 1 is the hypervisor-present flag; without it the signature leaf is not
    // consulted.
    if (!kernel_cpuid(1, 0, &regs) || (regs.ecx & (1u << 31)) == 0) {
        return "NO";
    }
    kernel_cpuid(0x40000000, 0, &regs);
    char signature[12];
    // The order here is EBX, ECX, EDX, unlike the EBX, EDX, ECX of the vendor text in leaf 0.
    std::memcpy(signature, &regs.ebx, 4);
    std::memcpy(signature + 4, &regs.ecx, 4);
    std::memcpy(signature + 8, &regs.edx, 4);
    return is_known_hypervisor(signature) ? "YES" : "NO";
}

} // namespace

bool is_known_hypervisor(const char (&signature)[12]) {
    for (const char* known : hypervisor_signatures) {
        if (std::memcmp(signature, known, sizeof signature) == 0) {
            return true;
        }
    }
    return false;
}

std::string os_device_name() {
    return cached_text(device_name_cache, [] { return uname_field(&kernel_identity::node_name); });
}

std::string os_kernel_name() {
    return cached_text(kernel_name_cache,
                       [] { return uname_field(&kernel_identity::system_name); });
}

std::string os_kernel_release() {
    return cached_text(kernel_release_cache, [] { return uname_field(&kernel_identity::release); });
}

std::string os_kernel_version() {
    return cached_text(kernel_version_cache, [] { return uname_field(&kernel_identity::version); });
}

std::string os_product_name() {
    return cached_text(product_name_cache,
                       [] { return os_kernel_name() + " " + os_kernel_release(); });
}

std::string os_architecture() {
    return cached_text(architecture_cache, run_uname_m);
}

std::string os_is_virtual_machine() {
    return cached_text(virtual_machine_cache, detect_virtual_machine);
}

} // namespace about
