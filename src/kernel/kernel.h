// The kernel queries behind the host probes and the executable path.
//
// One function per query. Each gives the fact in the units the callers compute
// with (pages and the page size, counts, NUL-terminated texts) and reports
// failure the way the comment says; nothing is printed and errno is not part
// of the contract. One backend per kernel implements this header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace about {

inline constexpr std::size_t kernel_field_size = 256;

// The kernel identification record: five NUL-terminated fields.
struct kernel_identity {
    char system_name[kernel_field_size];
    char node_name[kernel_field_size];
    char release[kernel_field_size];
    char version[kernel_field_size];
    char machine[kernel_field_size];
};

// Fills every field; 0 on success, -1 on failure.
int kernel_uname(kernel_identity* record);

// The processor's brand text into buffer (capacity *length bytes,
// NUL-terminated); 0 on success, -1 on failure.
int kernel_cpu_model(char* buffer, std::size_t* length);

// Logical processors online; 0 on success (value written), -1 on failure.
int kernel_processor_count(std::int32_t* value);

// Physical cores; 0 on success (value written), -1 on failure.
int kernel_core_count(std::int32_t* value);

// Physical memory pages and free pages; 0 on success (value written), -1 on
// failure.
int kernel_page_count(std::uint64_t* value);
int kernel_free_page_count(std::uint64_t* value);

// The memory page size in bytes, -1 on failure.
long kernel_page_size();

// Swap pages in use and in total over all swap devices; 0 on success (both
// written), -1 on failure. No swap configured is success with both 0.
int kernel_swap_pages(std::uint32_t* used, std::uint32_t* total);

// The running program's path. With a null buffer, stores the number of bytes
// the path needs (its NUL included) in *length. Otherwise copies the
// NUL-terminated path into buffer, whose capacity is *length. 0 on success,
// -1 on failure (also when the buffer is too small).
int kernel_executable_path(char* buffer, std::size_t* length);

// The processor identification instruction.
struct cpuid_registers {
    std::uint32_t eax, ebx, ecx, edx;
};

// Runs the instruction with leaf and subleaf; false when this build has no
// such instruction (regs are then all 0).
bool kernel_cpuid(std::uint32_t leaf, std::uint32_t subleaf, cpuid_registers* regs);

} // namespace about
