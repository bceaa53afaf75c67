// The FreeBSD backend, built against the stand-in headers, over a fake FreeBSD
// 14 machine (fake_freebsd.h): first the facts each query gives, then the
// report lines they make.
#include "fake_freebsd.h"
#include "kernel/kernel.h"
#include "report/report.h"
#include "support/fresh_process.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

namespace about {
namespace {

using fake_freebsd::machine;

// What the backend gives, each fact missing when its query failed.
struct facts {
    std::optional<std::string> identity; // the five uname fields joined by "|"
    std::optional<std::string> model;
    std::optional<std::int32_t> processors, cores;
    std::optional<std::uint64_t> pages, free_pages;
    long page_size = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> swap; // used, total
    std::optional<std::string> path;

    bool operator==(const facts&) const = default;
};

template <class T>
void print(std::ostream& out, const char* name, const std::optional<T>& value) {
    out << "\n  " << name << ": ";
    if (value) {
        out << *value;
    } else {
        out << "(failed)";
    }
}

void PrintTo(const facts& f, std::ostream* out) {
    print(*out, "identity", f.identity);
    print(*out, "model", f.model);
    print(*out, "processors", f.processors);
    print(*out, "cores", f.cores);
    print(*out, "pages", f.pages);
    print(*out, "free pages", f.free_pages);
    *out << "\n  page size: " << f.page_size;
    std::optional<std::string> swap;
    if (f.swap) {
        swap = std::to_string(f.swap->first) + " of " + std::to_string(f.swap->second);
    }
    print(*out, "swap", swap);
    print(*out, "path", f.path);
}

// Every query once, with the buffers the probes use.
facts gather() {
    facts f;
    kernel_identity record{};
    if (kernel_uname(&record) == 0) {
        std::string joined;
        for (const char* field : {record.system_name, record.node_name, record.release,
                                  record.version, record.machine}) {
            joined.append(field, strnlen(field, kernel_field_size)).append("|");
        }
        joined.pop_back();
        f.identity = joined;
    }
    char model[1024];
    std::size_t length = sizeof model;
    if (kernel_cpu_model(model, &length) == 0) {
        f.model = std::string(model, strnlen(model, sizeof model));
    }
    std::int32_t count = 0;
    if (kernel_processor_count(&count) == 0) {
        f.processors = count;
    }
    if (kernel_core_count(&count) == 0) {
        f.cores = count;
    }
    std::uint64_t pages = 0;
    if (kernel_page_count(&pages) == 0) {
        f.pages = pages;
    }
    if (kernel_free_page_count(&pages) == 0) {
        f.free_pages = pages;
    }
    f.page_size = kernel_page_size();
    std::uint32_t used = 7, total = 7;
    if (kernel_swap_pages(&used, &total) == 0) {
        f.swap = {used, total};
    }
    std::size_t needed = 0;
    if (kernel_executable_path(nullptr, &needed) == 0) {
        std::vector<char> path(needed);
        if (kernel_executable_path(path.data(), &needed) == 0) {
            f.path = std::string(path.data(), strnlen(path.data(), path.size()));
        }
    }
    return f;
}

// The facts of the default machine.
facts desktop() {
    facts f;
    f.identity = "FreeBSD|beastie.example.org|14.1-RELEASE|"
                 "FreeBSD 14.1-RELEASE releng/14.1-n267679-10e31f0946d8 GENERIC|amd64";
    f.model = "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz";
    f.processors = 6;
    f.cores = 6;
    f.pages = 4194304;
    f.free_pages = 3145728;
    f.page_size = 4096;
    f.swap = {{262144, 524288}};
    f.path = "/usr/local/bin/about-this-computer";
    return f;
}

struct machine_case {
    const char* name;
    std::function<void(machine&)> change;
    std::function<void(facts&)> expect; // from the desktop's facts
};

const std::string long_node_name(255, 'n');

const machine_case machine_cases[] = {
    {"a FreeBSD 14 desktop", [](machine&) {}, [](facts&) {}},
    {"hyperthreads: more processors than cores",
     [](machine& m) {
         m.hw_ncpu = 12;
         m.smp_cores = 6;
     },
     [](facts& f) {
         f.processors = 12;
         f.cores = 6;
     }},
    // The scheduler's topology was not worked out: the kernel says -1. Any
    // count below 1 is no count.
    {"kern.smp.cores is -1", [](machine& m) { m.smp_cores = -1; },
     [](facts& f) { f.cores.reset(); }},
    {"kern.smp.cores is 0", [](machine& m) { m.smp_cores = 0; }, [](facts& f) { f.cores.reset(); }},
    {"kern.smp.cores is negative", [](machine& m) { m.smp_cores = -5; },
     [](facts& f) { f.cores.reset(); }},
    {"a kernel without kern.smp.cores", [](machine& m) { m.smp_cores.reset(); },
     [](facts& f) { f.cores.reset(); }},
    // FreeBSD 14 answers the page counts in 4 bytes into the 8 the backend
    // offers; the upper half must stay zero, not whatever was there.
    {"page counts of 32 bits near their top",
     [](machine& m) {
         m.page_count = fake_freebsd::unsigned_value{0xfffff000u, 4};
         m.free_count = fake_freebsd::unsigned_value{0x80000001u, 4};
     },
     [](facts& f) {
         f.pages = 0xfffff000u;
         f.free_pages = 0x80000001u;
     }},
    {"page counts of 64 bits (a later release)",
     [](machine& m) {
         m.page_count = fake_freebsd::unsigned_value{0x123456789ull, 8};
         m.free_count = fake_freebsd::unsigned_value{0x100000000ull, 8};
     },
     [](facts& f) {
         f.pages = 0x123456789ull;
         f.free_pages = 0x100000000ull;
     }},
    // The page size is not assumed (FreeBSD on 64-bit Arm can have 16 KiB
    // pages); this also tells FreeBSD's sysconf name from Linux's, which the
    // fake passes to the C library.
    {"16 KiB pages", [](machine& m) { m.page_size = 16384; },
     [](facts& f) { f.page_size = 16384; }},
    {"no page counts", [](machine& m) { m.page_count.reset(), m.free_count.reset(); },
     [](facts& f) { f.pages.reset(), f.free_pages.reset(); }},
    // With room for one entry, that entry holds the totals, not the first
    // device.
    {"two swap devices: the totals over both",
     [](machine& m) {
         m.swap = {{100, 1000}, {200, 3000}};
     },
     [](facts& f) {
         f.swap = {{300, 4000}};
     }},
    {"no swap configured is success with nothing", [](machine& m) { m.swap.clear(); },
     [](facts& f) {
         f.swap = {{0, 0}};
     }},
    {"the kernel memory library cannot be opened", [](machine& m) { m.kvm_open_works = false; },
     [](facts& f) { f.swap.reset(); }},
    {"the swap information cannot be read", [](machine& m) { m.swap_info_works = false; },
     [](facts& f) { f.swap.reset(); }},
    // Longer than the probe's 1024 bytes: the kernel copies what fits and
    // says ENOMEM, and a cut text is not taken.
    {"a processor model longer than the buffer",
     [](machine& m) { m.hw_model = std::string(1100, 'x'); }, [](facts& f) { f.model.reset(); }},
    {"a processor model that just fits", [](machine& m) { m.hw_model = std::string(1023, 'x'); },
     [](facts& f) { f.model = std::string(1023, 'x'); }},
    {"no processor model", [](machine& m) { m.hw_model.reset(); },
     [](facts& f) { f.model.reset(); }},
    {"no processor count", [](machine& m) { m.hw_ncpu.reset(); },
     [](facts& f) { f.processors.reset(); }},
    // FreeBSD's uname fields hold 255 bytes and a NUL; Linux's only 64.
    {"a node name that fills FreeBSD's field", [](machine& m) { m.nodename = long_node_name; },
     [](facts& f) {
         f.identity = "FreeBSD|" + long_node_name +
                      "|14.1-RELEASE|FreeBSD 14.1-RELEASE releng/14.1-n267679-10e31f0946d8 "
                      "GENERIC|amd64";
     }},
    {"uname fails", [](machine& m) { m.uname_works = false; },
     [](facts& f) { f.identity.reset(); }},
    {"the program's path cannot be had", [](machine& m) { m.program_path.reset(); },
     [](facts& f) { f.path.reset(); }},
    {"a long program path",
     [](machine& m) { m.program_path = "/home/user/" + std::string(1000, 'p') + "/tool"; },
     [](facts& f) { f.path = "/home/user/" + std::string(1000, 'p') + "/tool"; }},
};

TEST(FreeBSDBackend, GivesWhatTheKernelAnswers) {
    for (const machine_case& c : machine_cases) {
        machine m;
        c.change(m);
        fake_freebsd::set_machine(m);
        facts expected = desktop();
        c.expect(expected);
        EXPECT_EQ(gather(), expected) << c.name;
        // Every handle the backend opens, it closes.
        const auto& calls = fake_freebsd::recorded();
        EXPECT_EQ(calls.kvm_opened, 1) << c.name;
        EXPECT_EQ(calls.kvm_closed, m.kvm_open_works ? 1 : 0) << c.name;
        // A running system's swap, as an ordinary user may read it.
        EXPECT_EQ(calls.kvm_corefile, "/dev/null") << c.name;
    }
}

// The length query counts the NUL, and a buffer one byte short fails rather
// than giving a cut path.
TEST(FreeBSDBackend, ProgramPathLengthCountsTheNul) {
    const std::string path = "/usr/local/bin/about-this-computer";
    machine m;
    m.program_path = path;
    fake_freebsd::set_machine(m);
    std::size_t needed = 0;
    ASSERT_EQ(kernel_executable_path(nullptr, &needed), 0);
    EXPECT_EQ(needed, path.size() + 1);
    std::vector<char> buffer(needed, 'z');
    std::size_t capacity = needed - 1;
    EXPECT_EQ(kernel_executable_path(buffer.data(), &capacity), -1);
    capacity = needed;
    ASSERT_EQ(kernel_executable_path(buffer.data(), &capacity), 0);
    EXPECT_STREQ(buffer.data(), path.c_str());
}

// The processor model into a buffer too small for it fails, whatever part of
// it the kernel copied.
TEST(FreeBSDBackend, ModelInTooSmallABufferFails) {
    fake_freebsd::set_machine(machine{});
    char small[16];
    std::size_t length = sizeof small;
    EXPECT_EQ(kernel_cpu_model(small, &length), -1);
    char exact[40];
    length = sizeof exact; // the model's 39 characters and its NUL
    ASSERT_EQ(kernel_cpu_model(exact, &length), 0);
    EXPECT_STREQ(exact, "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz");
}

// The report's lines that come from the kernel (the architecture comes from
// the uname command, the vendor from the processor, the graphics from the
// fake renderer: none of them FreeBSD's backend).
std::string kernel_lines(const std::string& report) {
    std::istringstream in(report);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("OS ARCHITECTURE: ", 0) != 0 && line.rfind("CPU VENDOR: ", 0) != 0 &&
            line.rfind("GPU ", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

struct report_case {
    const char* name;
    std::function<void(machine&)> change;
    std::string expected;
};

TEST(FreeBSDBackend, MakesTheReportLines) {
    const report_case cases[] = {
        {"a FreeBSD 14 desktop", [](machine&) {},
         "OS DEVICE NAME: beastie.example.org\n"
         "OS PRODUCT NAME: FreeBSD 14.1-RELEASE\n"
         "OS KERNEL NAME: FreeBSD\n"
         "OS KERNEL RELEASE: 14.1-RELEASE\n"
         "CPU PROCESSOR: Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz\n"
         "CPU CORE COUNT: 6\n"
         "CPU PROCESSOR COUNT: 6\n"
         "RANDOM-ACCESS MEMORY TOTAL: 16 GB\n"
         "RANDOM-ACCESS MEMORY USED: 4 GB\n"
         "RANDOM-ACCESS MEMORY FREE: 12 GB\n"
         "SWAP MEMORY TOTAL: 2 GB\n"
         "SWAP MEMORY USED: 1 GB\n"
         "SWAP MEMORY FREE: 1 GB\n"},
        {"cores unknown, no swap, a model with trailing blanks",
         [](machine& m) {
             m.smp_cores = -1;
             m.swap.clear();
             m.hw_model = "QEMU Virtual CPU version 2.5+   ";
         },
         "OS DEVICE NAME: beastie.example.org\n"
         "OS PRODUCT NAME: FreeBSD 14.1-RELEASE\n"
         "OS KERNEL NAME: FreeBSD\n"
         "OS KERNEL RELEASE: 14.1-RELEASE\n"
         "CPU PROCESSOR: QEMU Virtual CPU version 2.5+\n"
         "CPU PROCESSOR COUNT: 6\n"
         "RANDOM-ACCESS MEMORY TOTAL: 16 GB\n"
         "RANDOM-ACCESS MEMORY USED: 4 GB\n"
         "RANDOM-ACCESS MEMORY FREE: 12 GB\n"},
        {"no swap information, no free count",
         [](machine& m) {
             m.kvm_open_works = false;
             m.free_count.reset();
         },
         "OS DEVICE NAME: beastie.example.org\n"
         "OS PRODUCT NAME: FreeBSD 14.1-RELEASE\n"
         "OS KERNEL NAME: FreeBSD\n"
         "OS KERNEL RELEASE: 14.1-RELEASE\n"
         "CPU PROCESSOR: Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz\n"
         "CPU CORE COUNT: 6\n"
         "CPU PROCESSOR COUNT: 6\n"
         "RANDOM-ACCESS MEMORY TOTAL: 16 GB\n"},
    };
    for (const report_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probes keep their facts for the process: each case in a new one.
        test::in_fresh_process([&] {
            machine m;
            c.change(m);
            fake_freebsd::set_machine(m);
            EXPECT_EQ(kernel_lines(compose_report()), c.expected);
        });
    }
}

} // namespace
} // namespace about
