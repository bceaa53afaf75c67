/*
 * Answers the processor questions from kernel queries, with a separate once-per-process cache for
 * each fact. The vendor fetch also asks the processor and architecture probes, so it fills their
 * caches from inside its own. Those two fetches must never ask for the vendor in turn, because the
 * nested once-only calls would then deadlock.
 */
#include "probes/host/cpu.h"

#include "kernel/kernel.h"
#include "probes/host/os.h"
#include "probes/probe.h"
#include "util/text.h"

#include <cstring>

namespace about {
namespace {

text_probe_cache processor_cache, vendor_cache;
count_probe_cache core_count_cache, processor_count_cache;

std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string fetch_processor() {
    char model[1024] = {};
    std::size_t length = sizeof model;
    std::string text;
    if (kernel_cpu_model(model, &length) == 0) {
        // Stops at the first zero byte, and at the end of the buffer when the kernel left no
        // terminator.
        text.assign(model, strnlen(model, sizeof model));
    }
    text_trim_end(text, " ");
    return text;
}

std::string fetch_vendor() {
    std::string vendor;
    cpuid_registers regs{};
    if (kernel_cpuid(0, 0, &regs)) {
        // Leaf 0 spells the vendor in the order EBX, EDX, ECX, four characters each: "Genu",
        // "ineI", "ntel".
        for (std::uint32_t reg : {regs.ebx, regs.edx, regs.ecx}) {
            char bytes[4];
            std::memcpy(bytes, &reg, sizeof bytes);
            vendor.append(bytes, sizeof bytes);
        }
    }
    // Without the identification instruction, guess from the brand and the
    // architecture.
    const std::string brand = upper_ascii(cpu_processor());
    // A failed probe answers "(null)", which contains none of the names searched for, so the
    // vendor stays empty and is reported as missing.
    if (vendor.empty() && brand.find("APPLE") != std::string::npos) {
        vendor = "Apple";
    }
    const std::string architecture = upper_ascii(os_architecture());
    if (vendor.empty() && (architecture.find("ARM") != std::string::npos ||
                           architecture.find("AARCH64") != std::string::npos)) {
        vendor = "ARM";
    }
    text_trim_end(vendor, " ");
    return vendor;
}

// A count of 0 or -1, or a failed query, is no count.
template <class Query>
std::string count_text(count_probe_cache& cache, Query query) {
    const std::int64_t count = cached_fact(cache, [&] {
        // Starting at -1 means a query that succeeds without writing a count still reads as
        // missing.
        std::int32_t value = -1;
        if (query(&value) != 0 || value == 0) {
            return std::int64_t{-1};
        }
        return std::int64_t{value};
    });
    return count == -1 ? std::string(null_value) : std::to_string(count);
}

} // namespace

std::string cpu_processor() {
    return cached_text(processor_cache, fetch_processor);
}

std::string cpu_vendor() {
    return cached_text(vendor_cache, fetch_vendor);
}

std::string cpu_core_count() {
    return count_text(core_count_cache, kernel_core_count);
}

std::string cpu_processor_count() {
    return count_text(processor_count_cache, kernel_processor_count);
}

} // namespace about
