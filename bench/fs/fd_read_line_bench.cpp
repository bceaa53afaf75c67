// Reading a settings file line by line through the descriptor layer, which
// makes one read call per byte by contract. Reports the time per line.
#include "util/fs/fd_io.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int line_count = 10000;

// A file of the usual settings shape: key="value" lines of about 40 bytes.
std::string make_settings_file() {
    char pattern[] = "/tmp/about-bench-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        std::abort();
    }
    ::close(fd);
    std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < line_count; ++i) {
        out << "XDG_SETTING_" << i << "_DIR=\"$HOME/Folder " << i << "\"\n";
    }
    return pattern;
}

void BM_fd_read_line_loop(benchmark::State& state) {
    const std::string path = make_settings_file();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int fd = about::fd_open_read(path);
        int lines = 0;
        while (!about::fd_at_end(fd)) {
            const std::string line = about::fd_read_line(fd);
            about::fd_read_raw_line(fd);
            benchmark::DoNotOptimize(line.data());
            bytes += line.size();
            ++lines;
        }
        about::fd_close(fd);
        if (lines != line_count) {
            state.SkipWithError("wrong number of lines");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * line_count);
    state.counters["per_line"] = benchmark::Counter(
        line_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(bytes);
    std::remove(path.c_str());
}
BENCHMARK(BM_fd_read_line_loop)->Unit(benchmark::kMillisecond)->Repetitions(9);

} // namespace

BENCHMARK_MAIN();
