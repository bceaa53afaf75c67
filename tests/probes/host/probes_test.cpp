// The host probes against a kernel whose answers each test chooses. Every
// test runs in a fresh process so that it starts with empty caches.
#include "fake_kernel.h"
#include "probes/host/cpu.h"
#include "probes/host/memory.h"
#include "probes/host/os.h"
#include "support/fresh_process.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace about {
namespace {

using test::in_fresh_process;

// Returns a reference, so a test can change the kernel's answers between two calls of a probe and
// read the call counters afterwards.
fake::kernel_state& k() {
    return fake::kernel();
}

// Copies exactly size bytes instead of stopping at a NUL, since signatures such as
// "KVMKVMKVM\0\0\0" hold NULs that count. The text must have at least size bytes, and size may not
// exceed 13. With the default of 12 the last byte stays zero as a terminator.
void set_text(char (&field)[13], const char* text, std::size_t size = 12) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, size);
}

TEST(OsProbes, AnswerFromUnameOnceAndFromTheCacheAfter) {
    in_fresh_process([] {
        k().system_name = "FreeBSD";
        k().release = "14.1-RELEASE";
        EXPECT_EQ(os_device_name(), "fakehost");
        EXPECT_EQ(os_kernel_name(), "FreeBSD");
        EXPECT_EQ(os_kernel_release(), "14.1-RELEASE");
        EXPECT_EQ(os_kernel_version(), "FakeOS 1.0 #0");
        EXPECT_EQ(os_product_name(), "FreeBSD 14.1-RELEASE");
        // Taken as a baseline instead of a fixed number, so the test does not depend on how many
        // uname calls the first round needs, only on there being no more later.
        const int calls = k().calls.uname;
        k().node_name = "renamed";
        k().system_name = "Other";
        EXPECT_EQ(os_device_name(), "fakehost");
        EXPECT_EQ(os_product_name(), "FreeBSD 14.1-RELEASE");
        EXPECT_EQ(k().calls.uname, calls);
    });
}

TEST(OsProbes, AFailedUnameStaysFailedWhenItRecovers) {
    in_fresh_process([] {
        k().uname_fails = true;
        EXPECT_EQ(os_device_name(), "(null)");
        EXPECT_EQ(os_kernel_version(), "(null)");
        // The product name joins two separate answers with a space, so a failed uname gives two
        // markers and not a single "(null)".
        EXPECT_EQ(os_product_name(), "(null) (null)");
        const int calls = k().calls.uname;
        // From here uname would succeed; the unchanged answers and the unchanged count show that
        // it is not asked again.
        k().uname_fails = false;
        EXPECT_EQ(os_device_name(), "(null)");
        EXPECT_EQ(os_kernel_name(), "(null)");
        EXPECT_EQ(os_product_name(), "(null) (null)");
        EXPECT_EQ(k().calls.uname, calls);
    });
}

TEST(OsProbes, AnEmptyFieldFailsOnlyItsProbe) {
    in_fresh_process([] {
        k().node_name = "";
        k().system_name = "";
        EXPECT_EQ(os_device_name(), "(null)");
        EXPECT_EQ(os_kernel_name(), "(null)");
        EXPECT_EQ(os_kernel_release(), "1.0-FAKE");
        // The joined name keeps the half that is known: the empty system name becomes "(null)" and
        // the release follows as usual.
        EXPECT_EQ(os_product_name(), "(null) 1.0-FAKE");
    });
}

TEST(VirtualMachine, BareHardwareNeverReadsTheHypervisorLeaf) {
    in_fresh_process([] {
        k().hypervisor_bit = false;
        EXPECT_EQ(os_is_virtual_machine(), "NO");
        EXPECT_EQ(os_is_virtual_machine(), "NO");
        // Without the hypervisor bit the signature has no meaning, so the answer must come from
        // the bit alone.
        EXPECT_EQ(k().calls.cpuid_hypervisor, 0);
    });
}

TEST(VirtualMachine, KnownAndUnknownHypervisors) {
    in_fresh_process([] {
        k().hypervisor_bit = true;
        // Nine letters and three NULs make up the 12 bytes that set_text copies.
        set_text(k().hypervisor, "KVMKVMKVM\0\0\0");
        EXPECT_EQ(os_is_virtual_machine(), "YES");
    });
    in_fresh_process([] {
        k().hypervisor_bit = true;
        set_text(k().hypervisor, "QEMUQEMUQEMU");
        EXPECT_EQ(os_is_virtual_machine(), "NO");
        // Shows that the "NO" came from reading the signature and not finding it in the table, not
        // from a clear hypervisor bit.
        EXPECT_EQ(k().calls.cpuid_hypervisor, 1);
    });
}

TEST(VirtualMachine, WineIsTestedBeforeTheProcessor) {
    in_fresh_process([] {
        k().system_name = "wine-9.0";
        EXPECT_EQ(os_is_virtual_machine(), "YES");
        // The system name alone settles it: its "wine" prefix gives "YES" before any processor
        // query.
        EXPECT_EQ(k().calls.cpuid, 0);
    });
    in_fresh_process([] {
        k().system_name = "Wine"; // the prefix test is case-sensitive
        EXPECT_EQ(os_is_virtual_machine(), "NO");
    });
}

TEST(VirtualMachine, SignatureTableIsComparedByteForByte) {
    struct signature_case {
        // Twelve signature bytes and the literal's own terminator; a shorter array would not
        // compile with these literals.
        const char bytes[13];
        bool known;
    };
    const signature_case cases[] = {
        {"VBoxVBoxVBox", true},   {"bhyve bhyve ", true},  {"KVMKVMKVM\0\0\0", true},
        {"TCGTCGTCGTCG", true},   {"Microsoft Hv", true},  {"MicrosoftXTA", true},
        {" lrpepyh  vr", true},   {"VMwareVMware", true},  {"XenVMMXenVMM", true},
        {"ACRNACRNACRN", true},   {" QNXQVMBSQG ", true},  {"GenuineIntel", true},
        {"VirtualApple", true},   {"KVMKVMKVM   ", false}, // spaces are not NUL bytes
        {"bhyve bhyve\0", false}, {"vmwarevmware", false}, {"\0\0\0\0\0\0\0\0\0\0\0\0", false},
    };
    for (const auto& c : cases) {
        // Exactly 12 bytes without a terminator, so the comparison has to work by length and
        // cannot lean on a closing NUL.
        char signature[12];
        std::memcpy(signature, c.bytes, sizeof signature);
        // The explicit length keeps embedded NULs in the failure message, where a plain C string
        // would end at the first one.
        EXPECT_EQ(is_known_hypervisor(signature), c.known) << std::string(c.bytes, 12);
    }
}

TEST(CpuProcessor, TrimsTrailingSpacesOnly) {
    in_fresh_process([] {
        k().cpu_model = "  Fake CPU @ 3.00GHz   ";
        EXPECT_EQ(cpu_processor(), "  Fake CPU @ 3.00GHz");
    });
    in_fresh_process([] {
        // Nothing is left after trimming, and an empty text counts as missing.
        k().cpu_model = "    ";
        EXPECT_EQ(cpu_processor(), "(null)");
    });
    in_fresh_process([] {
        k().cpu_model_result = -1;
        EXPECT_EQ(cpu_processor(), "(null)");
        // The call would now succeed, but the earlier failure is cached, so the count stays at 1.
        k().cpu_model_result = 0;
        EXPECT_EQ(cpu_processor(), "(null)");
        EXPECT_EQ(k().calls.cpu_model, 1);
    });
}

TEST(CpuVendor, ComesFromTheIdentificationInstruction) {
    in_fresh_process([] {
        k().cpu_model = "Apple M2"; // ignored when the instruction answers
        EXPECT_EQ(cpu_vendor(), "GenuineIntel");
        // The vendor's fill filled the brand's cache too.
        EXPECT_EQ(k().calls.cpu_model, 1);
        EXPECT_EQ(cpu_processor(), "Apple M2");
        EXPECT_EQ(k().calls.cpu_model, 1);
    });
    in_fresh_process([] {
        // The padding blank at the end of the 12 bytes is trimmed from the answer.
        set_text(k().vendor, "VIA VIA VIA ");
        EXPECT_EQ(cpu_vendor(), "VIA VIA VIA");
    });
}

TEST(CpuVendor, FallsBackToBrandThenArchitectureWithoutTheInstruction) {
    in_fresh_process([] {
        k().has_cpuid = false;
        // A lower-case brand still gives the vendor spelled "Apple".
        k().cpu_model = "apple m1";
        EXPECT_EQ(cpu_vendor(), "Apple");
    });
    in_fresh_process([] {
        k().has_cpuid = false;
        k().cpu_model = "Some CPU";
        // The architecture comes from the real "uname -m" here.
        const std::string arch = os_architecture();
        // The expected value follows the machine the test runs on. Both searches are needed
        // because "aarch64" does not contain "arm".
        const bool arm =
            arch.find("arm") != std::string::npos || arch.find("aarch64") != std::string::npos;
        EXPECT_EQ(cpu_vendor(), arm ? "ARM" : "(null)");
    });
}

TEST(CpuCounts, ZeroOrFailureIsFinal) {
    in_fresh_process([] {
        EXPECT_EQ(cpu_core_count(), "4");
        EXPECT_EQ(cpu_processor_count(), "8");
    });
    in_fresh_process([] {
        // A count of zero is treated as a failed query: it gives "(null)" and is cached, so the
        // later value of 4 is not read.
        k().core_count = 0;
        k().processor_count = 1;
        EXPECT_EQ(cpu_core_count(), "(null)");
        k().core_count = 4;
        EXPECT_EQ(cpu_core_count(), "(null)");
        EXPECT_EQ(k().calls.core_count, 1);
        EXPECT_EQ(cpu_processor_count(), "1");
    });
    in_fresh_process([] {
        // Two ways to fail: the call itself reports an error for the processors, while the core
        // query succeeds with a negative count. Both end as "(null)".
        k().processor_count_result = -1;
        k().core_count = -1;
        EXPECT_EQ(cpu_processor_count(), "(null)");
        EXPECT_EQ(cpu_core_count(), "(null)");
        k().processor_count_result = 0;
        EXPECT_EQ(cpu_processor_count(), "(null)");
        EXPECT_EQ(k().calls.processor_count, 1);
    });
}

// The byte figures imply pages of 4096 bytes. Used memory is the cached total less a fresh free
// count, so it moves although the total does not.
TEST(Memory, TotalIsCachedFreeAndUsedAreLive) {
    in_fresh_process([] {
        EXPECT_EQ(ram_total(true), "8 GB");
        EXPECT_EQ(ram_total(false), "8589934592");
        EXPECT_EQ(ram_free(true), "4 GB");
        EXPECT_EQ(ram_used(true), "4 GB");
        EXPECT_EQ(ram_used(false), "4294967296");
        k().page_count *= 2; // hot-added memory is not seen
        // 262144 pages of 4096 bytes are 1 GB, which leaves 8 - 1 = 7 GB used. Had the doubled
        // page count been read, used would be 15 GB.
        k().free_count = 262144;
        EXPECT_EQ(ram_total(true), "8 GB");
        EXPECT_EQ(ram_free(true), "1 GB");
        EXPECT_EQ(ram_used(true), "7 GB");
        EXPECT_EQ(k().calls.page_count, 1);
    });
}

TEST(Memory, NoFreePagesMeansNoFreeAndNoUsed) {
    in_fresh_process([] {
        // Zero free pages is taken as a missing value, and used memory cannot be worked out
        // without it. The total has its own query and is unaffected.
        k().free_count = 0;
        EXPECT_EQ(ram_free(true), "(null)");
        EXPECT_EQ(ram_used(true), "(null)");
        EXPECT_EQ(ram_total(true), "8 GB");
        k().free_count_result = -1;
        k().free_count = 5;
        EXPECT_EQ(ram_free(false), "(null)");
        k().free_count_result = 0;
        // 5 pages of 4096 bytes. Unlike the total, a failed free count is not cached, so the probe
        // recovers.
        EXPECT_EQ(ram_free(false), "20480"); // read again on every call
    });
}

TEST(Memory, AFailedTotalIsFinal) {
    in_fresh_process([] {
        k().page_count_result = -1;
        EXPECT_EQ(ram_total(true), "(null)");
        // Used memory needs the total, so the cached failure takes it down too, while free memory
        // below still answers.
        EXPECT_EQ(ram_used(true), "(null)");
        k().page_count_result = 0;
        EXPECT_EQ(ram_total(true), "(null)");
        EXPECT_EQ(ram_free(true), "4 GB");
    });
    in_fresh_process([] {
        // A page count of zero fails for good, just as an error does; the 10 pages set afterwards
        // are not seen.
        k().page_count = 0;
        EXPECT_EQ(ram_total(false), "(null)");
        k().page_count = 10;
        EXPECT_EQ(ram_total(false), "(null)");
        EXPECT_EQ(k().calls.page_count, 1);
    });
}

// Memory added after the total was cached can leave more free than the total.
// The difference is shown as it is; only -1 is the marker of a missing value.
TEST(Memory, UsedBelowZeroIsShownOnlyMinusOneIsMissing) {
    struct used_case {
        std::uint64_t free_pages;
        const char *formatted, *plain;
    };
    // Used is 10 less the free pages: 9 gives 1, 11 gives -1, which reads as missing, and 12 gives
    // -2. With 4106 the result is -4096, a size that would turn into KB if negative values were
    // scaled.
    const used_case cases[] = {
        {9, "1 B", "1"},    {10, "0 B", "0"},           {11, "(null)", "(null)"}, // -1
        {12, "-2 B", "-2"}, {4106, "-4096 B", "-4096"}, // negative counts are not scaled
    };
    in_fresh_process([&] {
        // One-byte pages make page counts and byte counts the same number.
        k().page_size = 1;
        k().page_count = 10;
        // Caches the total of 10 before the free count goes above it. All cases can then share one
        // process, because free memory is read on every call.
        EXPECT_EQ(ram_total(false), "10");
        for (const auto& c : cases) {
            k().free_count = c.free_pages;
            EXPECT_EQ(ram_used(true), c.formatted) << c.free_pages << " free";
            EXPECT_EQ(ram_used(false), c.plain) << c.free_pages << " free";
        }
    });
}

// Swap is read live: one process sees no swap, then a failure, then real figures. Zero is a valid
// answer here, unlike zero free memory pages.
TEST(Swap, NoSwapIsZeroAndAFailureIsNull) {
    in_fresh_process([] {
        EXPECT_EQ(swap_total(true), "0 B");
        EXPECT_EQ(swap_used(true), "0 B");
        EXPECT_EQ(swap_free(true), "0 B");
        EXPECT_EQ(swap_total(false), "0");
        EXPECT_EQ(swap_free(false), "0");
        k().swap_result = -1;
        EXPECT_EQ(swap_total(true), "(null)");
        EXPECT_EQ(swap_used(false), "(null)");
        EXPECT_EQ(swap_free(true), "(null)");
        k().swap_result = 0;
        // Counted in pages of 4096 bytes: 524288 pages are 2147483648 bytes and 131072 are
        // 536870912, so 1610612736 bytes, or 1.5 GB, remain free.
        k().swap_total = 524288; // 2 GiB
        k().swap_used = 131072;  // 512 MiB
        EXPECT_EQ(swap_total(true), "2 GB");
        EXPECT_EQ(swap_used(true), "512 MB");
        EXPECT_EQ(swap_free(true), "1.5 GB");
        EXPECT_EQ(swap_free(false), "1610612736");
    });
}

} // namespace
} // namespace about
