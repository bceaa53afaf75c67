// list_directory_recursive over a generated tree of 1,000 folders of 100
// files, timed in the same run as `find DIR | sort` over the same tree.
//
//     fs_listing_bench [benchmark options]   the two figures side by side
//     fs_listing_bench --print DIR           the recursive listing of DIR, one
//                                            entry per line (for whole-program
//                                            timing, see bench/fs/listing-vs-find)
#include "util/env.h"
#include "util/fs/listing.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int folder_count = 1000;
constexpr int files_per_folder = 100;

const std::string& tree() {
    static const std::string root = [] {
        char pattern[] = "/tmp/about-listing-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        const std::string top = pattern;
        for (int d = 0; d < folder_count; ++d) {
            const std::string folder = top + "/folder" + std::to_string(d);
            ::mkdir(folder.c_str(), 0755);
            for (int f = 0; f < files_per_folder; ++f) {
                std::ofstream(folder + "/file" + std::to_string(f) + ".txt");
            }
        }
        return top;
    }();
    return root;
}

void BM_list_directory_recursive(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto listed = about::list_directory_recursive(tree(), "", true);
        entries = listed.size();
        benchmark::DoNotOptimize(listed.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_find_sort(benchmark::State& state) {
    const std::string command = "find '" + tree() + "' | LC_ALL=C sort > /dev/null";
    for (auto _ : state) {
        const auto lock = about::env_lock(); // the shell reads the environment
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("find | sort failed");
            break;
        }
    }
}

BENCHMARK(BM_list_directory_recursive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_find_sort)->Unit(benchmark::kMillisecond)->UseRealTime();

int print_listing(const char* directory) {
    std::string out;
    for (const auto& entry : about::list_directory_recursive(directory, "", true)) {
        out += entry;
        out += '\n';
    }
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--print") == 0) {
        return print_listing(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    tree(); // made before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(tree(), ec);
    return 0;
}
