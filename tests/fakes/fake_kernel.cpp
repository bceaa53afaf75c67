/*
 * Answers the kernel queries from one state shared by the whole process, which a test fills
 * through kernel(). A query first counts its call, so refused calls count too, then either fails
 * as the state tells it to or copies the chosen answer out. A failed query leaves the caller's
 * values as they were, except that kernel_cpuid clears the registers first.
 */
#include "fake_kernel.h"

#include <cstring>

namespace about {
namespace fake {

kernel_state& kernel() {
    static kernel_state state;
    return state;
}

} // namespace fake

namespace {

// Clearing the field and copying at most one byte less than its size keeps a NUL at the end;
// longer text is cut.
void put_field(char (&field)[kernel_field_size], const std::string& text) {
    std::memset(field, 0, kernel_field_size);
    std::memcpy(field, text.data(), std::min(text.size(), kernel_field_size - 1));
}

// Takes four characters in the machine's own byte order, as a register holds them: "Genu" is
// 0x756e6547 on a little-endian one.
std::uint32_t word(const char* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

int kernel_uname(kernel_identity* record) {
    auto& k = fake::kernel();
    ++k.calls.uname;
    if (k.uname_fails) {
        return -1;
    }
    put_field(record->system_name, k.system_name);
    put_field(record->node_name, k.node_name);
    put_field(record->release, k.release);
    put_field(record->version, k.version);
    put_field(record->machine, k.machine);
    return 0;
}

int kernel_cpu_model(char* buffer, std::size_t* length) {
    auto& k = fake::kernel();
    ++k.calls.cpu_model;
    // The buffer must also hold the NUL: the default model has 18 characters and needs 19 bytes.
    // *length is only read here.
    if (k.cpu_model_result != 0 || k.cpu_model.size() + 1 > *length) {
        return -1;
    }
    std::memcpy(buffer, k.cpu_model.c_str(), k.cpu_model.size() + 1);
    return 0;
}

int kernel_processor_count(std::int32_t* value) {
    auto& k = fake::kernel();
    ++k.calls.processor_count;
    if (k.processor_count_result != 0) {
        return -1;
    }
    *value = k.processor_count;
    return 0;
}

int kernel_core_count(std::int32_t* value) {
    auto& k = fake::kernel();
    ++k.calls.core_count;
    if (k.core_count_result != 0) {
        return -1;
    }
    *value = k.core_count;
    return 0;
}

int kernel_page_count(std::uint64_t* value) {
    auto& k = fake::kernel();
    ++k.calls.page_count;
    if (k.page_count_result != 0) {
        return -1;
    }
    *value = k.page_count;
    return 0;
}

int kernel_free_page_count(std::uint64_t* value) {
    auto& k = fake::kernel();
    ++k.calls.free_count;
    if (k.free_count_result != 0) {
        return -1;
    }
    *value = k.free_count;
    return 0;
}

long kernel_page_size() {
    auto& k = fake::kernel();
    ++k.calls.page_size;
    return k.page_size;
}

int kernel_swap_pages(std::uint32_t* used, std::uint32_t* total) {
    auto& k = fake::kernel();
    ++k.calls.swap;
    if (k.swap_result != 0) {
        return -1;
    }
    *used = k.swap_used;
    *total = k.swap_total;
    return 0;
}

int kernel_executable_path(char* buffer, std::size_t* length) {
    auto& k = fake::kernel();
    ++k.calls.executable_path;
    if (k.executable_result != 0) {
        return -1;
    }
    const std::size_t needed = k.executable_path.size() + 1;
    // A null buffer asks for the size, 35 for the default path with its NUL; a second call then
    // fetches the text. Both are counted.
    if (buffer == nullptr) {
        *length = needed;
        return 0;
    }
    if (*length < needed) {
        return -1;
    }
    std::memcpy(buffer, k.executable_path.c_str(), needed);
    return 0;
}

bool kernel_cpuid(std::uint32_t leaf, std::uint32_t, cpuid_registers* regs) {
    auto& k = fake::kernel();
    ++k.calls.cpuid;
    *regs = {0, 0, 0, 0};
    if (!k.has_cpuid) {
        return false;
    }
    // CPUID spreads the vendor text over EBX, EDX, ECX, hence offsets 0, 8, 4 here, but the
    // hypervisor's over EBX, ECX, EDX, hence 0, 4, 8 below.
    if (leaf == 0) {
        *regs = {0x16, word(k.vendor), word(k.vendor + 8), word(k.vendor + 4)};
    } else if (leaf == 1) {
        regs->ecx = k.hypervisor_bit ? (1u << 31) : 0;
    } else if (leaf == 0x40000000) {
        ++k.calls.cpuid_hypervisor;
        *regs = {0x40000001, word(k.hypervisor), word(k.hypervisor + 4), word(k.hypervisor + 8)};
    }
    // A leaf not handled above still succeeds, with all registers zero.
    return true;
}

} // namespace about
