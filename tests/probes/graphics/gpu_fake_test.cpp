// The renderer probes against a renderer whose answers each case chooses and
// the PCI ID database the program carries. Each case runs in a fresh process:
// the probes keep their first answer for the life of the process.
#include "fake_renderer.h"
#include "probes/graphics/gpu.h"
#include "probes/graphics/pci_ids_parse.h"
#include "probes/graphics/probes_from_two_threads.h"
#include "support/fresh_process.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace about {
namespace {

using test::in_fresh_process;

fake::renderer_state& r() {
    return fake::renderer();
}

unsigned parses() {
    return pci_id_process_tables().parses;
}

struct naming_case {
    const char* rule;
    std::function<void()> set_up;
    std::function<std::string()> probe; // the probe under test, after any others it needs
    std::string expected;
    unsigned parses; // database parses in all: the first call settles all three probes
};

const std::vector<naming_case> naming_cases = {
    {"the database's vendor name wins over the renderer's text", [] { r().vendor_id = 0x10de; },
     gpu_manufacturer, "NVIDIA Corporation", 1},
    {"vendor number 0 takes the renderer's text without the database", [] { r().vendor_id = 0; },
     gpu_manufacturer, "Fake Vendor", 1}, // the device 0x0008 alone
    {"a vendor the database does not list takes the renderer's text",
     [] { r().vendor_id = 0xffffffff; }, gpu_manufacturer, "Fake Vendor", 2},
    {"no name and no text give (null)",
     [] {
         r().vendor_id = 0x7fff;
         r().vendor_text.clear();
     },
     gpu_manufacturer, "(null)", 2},
    {"the device is named from the vendor's devices", [] { r().device_id = 0x0008; },
     [] {
         gpu_manufacturer();
         return gpu_renderer();
     },
     "NV1 [STG2000X-B Series]", 1},
    {"a device not listed under the vendor takes the renderer's text",
     [] { r().device_id = 0x7fff; },
     [] {
         gpu_manufacturer();
         return gpu_renderer();
     },
     "Fake Device", 2},
    {"device number 0 takes the renderer's text without the database", [] { r().device_id = 0; },
     [] {
         gpu_manufacturer();
         return gpu_renderer();
     },
     "Fake Device", 1},
    {"the device asked before the vendor is not found under the vendor",
     [] { r().device_id = 0x0008; },
     [] {
         const std::string device = gpu_renderer();
         EXPECT_EQ(gpu_manufacturer(), "NVIDIA Corporation");
         return device;
     },
     "Fake Device", 1}, // every parse reads all vendor names
    {"no device name and no text give (null)",
     [] {
         r().device_id = 0;
         r().device_text.clear();
     },
     gpu_renderer, "(null)", 1}, // the vendor alone
};

TEST(RendererProbes, NameTheRendererByEachRule) {
    for (const auto& c : naming_cases) {
        SCOPED_TRACE(c.rule);
        in_fresh_process([&c] {
            c.set_up();
            EXPECT_EQ(c.probe(), c.expected);
            EXPECT_EQ(parses(), c.parses);
            // Settled: the same answer again, without asking anything.
            const auto calls = r().calls;
            EXPECT_EQ(c.probe(), c.expected);
            EXPECT_EQ(r().queries(), calls.vendor_id + calls.device_id + calls.video_memory +
                                         calls.vendor_text + calls.device_text);
            EXPECT_EQ(r().calls.context, calls.context);
            EXPECT_EQ(parses(), c.parses);
        });
    }
}

TEST(RendererProbes, AskTheRendererTextOnlyWhenTheDatabaseHasNoName) {
    in_fresh_process([] {
        EXPECT_EQ(gpu_manufacturer(), "NVIDIA Corporation");
        EXPECT_EQ(gpu_renderer(), "NV1 [STG2000X-B Series]");
        EXPECT_EQ(r().calls.vendor_text + r().calls.device_text, 0);
        EXPECT_EQ(r().calls.vendor_id, 1);
        EXPECT_EQ(r().calls.device_id, 1);
    });
}

TEST(RendererProbes, GiveVideoMemoryInBytes) {
    struct memory_case {
        std::uint32_t megabytes;
        std::string plain, formatted;
    };
    const std::array<memory_case, 4> cases = {{
        {8192, "8589934592", "8 GB"},
        {4096, "4294967296", "4 GB"},
        {1024, "1073741824", "1 GB"},
        {4294967295u, "4503599626321920", "4 PB"},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        in_fresh_process([&c] {
            r().video_memory_mb = c.megabytes;
            EXPECT_EQ(gpu_memory(false), c.plain);
            EXPECT_EQ(gpu_memory(true), c.formatted);
            EXPECT_EQ(r().calls.video_memory, 1);
            EXPECT_EQ(r().calls.context, 3); // once for each probe's first fill
        });
    }
}

TEST(RendererProbes, NoVideoMemoryStaysNull) {
    in_fresh_process([] {
        r().video_memory_mb = 0;
        EXPECT_EQ(gpu_memory(true), "(null)");
        r().video_memory_mb = 512;
        EXPECT_EQ(gpu_memory(true), "(null)");
        EXPECT_EQ(gpu_memory(false), "(null)");
        EXPECT_EQ(r().calls.video_memory, 1);
    });
}

TEST(RendererProbes, WithoutAContextEachProbeTriesOnceAndStaysNull) {
    in_fresh_process([] {
        r().context_ready = false;
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(gpu_manufacturer(), "(null)");
            EXPECT_EQ(gpu_renderer(), "(null)");
            EXPECT_EQ(gpu_memory(true), "(null)");
            r().context_ready = true;
        }
        EXPECT_EQ(r().calls.context, 3);
        EXPECT_EQ(r().queries(), 0);
        EXPECT_EQ(parses(), 0u);
    });
}

// An early reader of the live pipe makes the updater compose while the main
// thread does: the thread that makes the context current must fill every fact,
// since the queries answer nowhere else.
TEST(RendererProbes, TheFirstCallSettlesEveryFactOnItsThread) {
    const std::vector<std::function<void()>> first_calls = {
        [] { gpu_manufacturer(); }, [] { gpu_renderer(); }, [] { gpu_memory(true); }};
    for (std::size_t first = 0; first < first_calls.size(); ++first) {
        SCOPED_TRACE(first);
        in_fresh_process([&] {
            std::thread(first_calls[first]).join();
            EXPECT_EQ(gpu_memory(true), "1 GB");
            EXPECT_EQ(gpu_manufacturer(), "NVIDIA Corporation");
            // Asked first, the renderer cannot use the vendor's devices yet.
            EXPECT_EQ(gpu_renderer(), first == 1 ? "Fake Device" : "NV1 [STG2000X-B Series]");
            EXPECT_EQ(r().calls.context, 3);
        });
    }
}

TEST(RendererProbes, TwoThreadsFromColdGetTheSameAnswers) {
    in_fresh_process([] {
        const auto [first, second] = test::probes_from_two_threads();
        EXPECT_EQ(first, second);
        EXPECT_EQ(first,
                  (test::gpu_answers{"NVIDIA Corporation", "NV1 [STG2000X-B Series]", "1 GB"}));
        EXPECT_EQ(r().calls.context, 3);
        EXPECT_EQ(parses(), 1u);
    });
}

} // namespace
} // namespace about
