// directory_size, directory_copy and directory_delete over a generated tree
// of 200 folders of 100 small files.
//
//     fs_tree_ops_bench [benchmark options]
#include "util/fs/file_ops.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int folder_count = 200;
constexpr int files_per_folder = 100;

// Built on the first call and kept as a static, so later calls return the same path. The source
// sits in "tree" and the benchmarks put their "copy" beside it, so removing this one root clears
// both.
const std::string& scratch() {
    static const std::string root = [] {
        char pattern[] = "/tmp/about-tree-ops-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        const std::string top = pattern;
        ::mkdir((top + "/tree").c_str(), 0755);
        for (int d = 0; d < folder_count; ++d) {
            const std::string folder = top + "/tree/folder" + std::to_string(d);
            ::mkdir(folder.c_str(), 0755);
            for (int f = 0; f < files_per_folder; ++f) {
                // The temporary stream closes at the end of the statement, so no descriptors pile
                // up. At 11 bytes a file, the 20,000 files hold 220,000 bytes.
                std::ofstream(folder + "/file" + std::to_string(f) + ".txt") << "some bytes\n";
            }
        }
        return top;
    }();
    return root;
}

void BM_directory_size(benchmark::State& state) {
    const std::string tree = scratch() + "/tree";
    for (auto _ : state) {
        benchmark::DoNotOptimize(about::directory_size(tree));
    }
}

void BM_directory_copy(benchmark::State& state) {
    const std::string tree = scratch() + "/tree";
    const std::string copy = scratch() + "/copy";
    for (auto _ : state) {
        if (!about::directory_copy(tree, copy)) {
            state.SkipWithError("copy failed");
            break;
        }
        state.PauseTiming();
        // The copy must be gone before the next iteration, or that one would copy onto existing
        // files. The standard library removes it, outside the timing.
        std::filesystem::remove_all(copy);
        state.ResumeTiming();
    }
}

void BM_directory_delete(benchmark::State& state) {
    const std::string tree = scratch() + "/tree";
    const std::string copy = scratch() + "/copy";
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration deletes a fresh, full copy. After a failed delete the loop ends, and what
        // is left goes with the scratch root in main.
        std::filesystem::copy(tree, copy, std::filesystem::copy_options::recursive);
        state.ResumeTiming();
        if (!about::directory_delete(copy)) {
            state.SkipWithError("delete failed");
            break;
        }
    }
}

BENCHMARK(BM_directory_size)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_directory_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_directory_delete)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the options it knows out of argv, so a mistyped one ends the run here,
    // before the tree is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    scratch(); // made before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // With an error code the removal doesn't throw, and a failed cleanup leaves the exit status at
    // 0.
    std::filesystem::remove_all(scratch(), ec);
    return 0;
}
