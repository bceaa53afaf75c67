// The processor identification instruction does not depend on the kernel;
// every backend shares this unit.
#include "kernel/kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace about {

bool kernel_cpuid(std::uint32_t leaf, std::uint32_t subleaf, cpuid_registers* regs) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    *regs = {a, b, c, d};
    return true;
#else
    (void)leaf;
    (void)subleaf;
    *regs = {0, 0, 0, 0};
    return false;
#endif
}

} // namespace about
