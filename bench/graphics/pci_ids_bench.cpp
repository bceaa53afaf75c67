// The first vendor lookup (a whole parse of the embedded database), beside
// libpci's first lookup on the same file and a bare memchr scan of the text;
// a repeated lookup; and the memory the parse takes on top of the text.
#include "probes/graphics/pci_ids_parse.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

extern "C" {
#include <pci/pci.h>
}

namespace {

// Bytes the program holds through operator new, and the most it held.
std::size_t live_bytes = 0, peak_bytes = 0;

constexpr std::uint32_t nvidia = 0x10de;

void first_vendor_lookup(benchmark::State& state) {
    for (auto _ : state) {
        // New tables each time make every lookup a first one. They are on the heap so that freeing
        // them can fall inside the pause; a local would be destroyed in timed code.
        auto* tables = new about::pci_id_tables;
        benchmark::DoNotOptimize(
            about::pci_id_lookup(about::pci_ids_text(), *tables, nvidia, false));
        state.PauseTiming();
        delete tables;
        state.ResumeTiming();
    }
}
BENCHMARK(first_vendor_lookup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void libpci_first_lookup(benchmark::State& state) {
    char path[] = ABOUT_PCI_IDS_FILE;
    char name[256];
    for (auto _ : state) {
        pci_access* access = pci_alloc();
        // The 0 tells libpci that it doesn't own the path, so pci_cleanup won't try to free this
        // local array.
        pci_set_name_list_path(access, path, 0);
        // NO_HWDB keeps the lookup to the file instead of the system's hardware database, and
        // NO_NUMBERS rules out a bare number as the answer.
        benchmark::DoNotOptimize(pci_lookup_name(
            access, name, sizeof name,
            PCI_LOOKUP_VENDOR | PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB, nvidia));
        state.PauseTiming();
        pci_cleanup(access);
        state.ResumeTiming();
    }
    state.SetLabel(name);
}
BENCHMARK(libpci_first_lookup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The least any line-by-line parse of the text can cost.
void memchr_floor(benchmark::State& state) {
    const std::string_view text = about::pci_ids_text();
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* next = text.data();
        const char* const end = next + text.size();
        // For "a\nb\n" the search hits twice, then next equals end and a search of zero bytes ends
        // the loop.
        while (const void* feed = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
            next = static_cast<const char*>(feed) + 1;
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(memchr_floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void repeated_lookup(benchmark::State& state) {
    about::pci_id_tables tables;
    // This untimed lookup fills the tables, so the loop measures only lookups that come after it.
    about::pci_id_lookup(about::pci_ids_text(), tables, nvidia, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            about::pci_id_lookup(about::pci_ids_text(), tables, nvidia, false));
    }
    state.counters["parses"] = tables.parses;
}
BENCHMARK(repeated_lookup);

void parse_memory(benchmark::State& state) {
    std::size_t added = 0, kept = 0;
    for (auto _ : state) {
        const std::size_t before = live_bytes;
        // The peak restarts at the present level, so earlier benchmarks don't count. From 1,000
        // bytes, a rise to 5,000 that settles at 4,000 gives 4,000 added and 3,000 kept.
        peak_bytes = live_bytes;
        {
            about::pci_id_tables tables;
            about::pci_id_lookup(about::pci_ids_text(), tables, nvidia, false);
            // Read while the tables still live; their destructor at the brace gives the memory
            // back.
            kept = live_bytes - before;
        }
        added = peak_bytes - before;
    }
    state.counters["text_bytes"] = static_cast<double>(about::pci_ids_text().size());
    state.counters["peak_added_bytes"] = static_cast<double>(added);
    state.counters["tables_bytes"] = static_cast<double>(kept);
}
BENCHMARK(parse_memory)->Iterations(3);

} // namespace

// Replaces the global operator for the whole program; direct malloc calls, such as those of a C
// library, aren't counted. A size of 0 becomes 1 because malloc(0) may return null, which would be
// taken for exhaustion.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    live_bytes += malloc_usable_size(block);
    if (live_bytes > peak_bytes) {
        peak_bytes = live_bytes;
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        // The usable size, not the requested one, is counted on both sides so that they balance,
        // and it must be read before the block is freed.
        live_bytes -= malloc_usable_size(block);
        std::free(block);
    }
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

BENCHMARK_MAIN();
