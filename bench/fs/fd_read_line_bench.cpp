// Reading a settings file line by line through the descriptor layer: the
// block reading that regular files get, the byte-at-a-time reading that pipes
// get (how every file was read before), and std::getline for scale. Reports
// the time per line.
//
// With --read-once=blocks, --read-once=bytes or --read-once=none the program
// writes the file, reads it once that way (or not at all) and exits, so that
// a system-call count of two runs gives the calls per line.
#include "util/fs/detail/fd_io_bytewise.h"
#include "util/fs/fd_io.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

using line_reader = std::string (*)(int);

// The documented loop; the number of lines and of bytes in them.
std::pair<int, std::size_t> read_lines(const std::string& path, line_reader line,
                                       line_reader ending) {
    const int fd = about::fd_open_read(path);
    int lines = 0;
    std::size_t bytes = 0;
    while (!about::fd_at_end(fd)) {
        const std::string text = line(fd);
        ending(fd);
        benchmark::DoNotOptimize(text.data());
        bytes += text.size();
        ++lines;
    }
    about::fd_close(fd);
    return {lines, bytes};
}

void report_per_line(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * line_count);
    state.counters["per_line"] = benchmark::Counter(
        line_count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_loop(benchmark::State& state, line_reader line, line_reader ending) {
    const std::string path = make_settings_file();
    const auto expected =
        read_lines(path, about::fd_read_line_bytewise, about::fd_read_raw_line_bytewise);
    for (auto _ : state) {
        if (read_lines(path, line, ending) != expected || expected.first != line_count) {
            state.SkipWithError("lines differ from the byte-at-a-time reading");
            break;
        }
    }
    report_per_line(state);
    std::remove(path.c_str());
}

void BM_fd_read_line_loop(benchmark::State& state) {
    run_loop(state, about::fd_read_line, about::fd_read_raw_line);
}
BENCHMARK(BM_fd_read_line_loop)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_fd_read_line_loop_bytewise(benchmark::State& state) {
    run_loop(state, about::fd_read_line_bytewise, about::fd_read_raw_line_bytewise);
}
BENCHMARK(BM_fd_read_line_loop_bytewise)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_getline(benchmark::State& state) {
    const std::string path = make_settings_file();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
        if (lines != line_count) {
            state.SkipWithError("wrong number of lines");
            break;
        }
    }
    report_per_line(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_getline)->Unit(benchmark::kMillisecond)->Repetitions(9);

int read_once(const char* how) {
    const std::string path = make_settings_file();
    std::pair<int, std::size_t> got{0, 0};
    if (std::strcmp(how, "blocks") == 0) {
        got = read_lines(path, about::fd_read_line, about::fd_read_raw_line);
    } else if (std::strcmp(how, "bytes") == 0) {
        got = read_lines(path, about::fd_read_line_bytewise, about::fd_read_raw_line_bytewise);
    }
    std::remove(path.c_str());
    std::printf("%d lines, %zu bytes\n", got.first, got.second);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* once = "--read-once=";
    if (argc == 2 && std::strncmp(argv[1], once, std::strlen(once)) == 0) {
        return read_once(argv[1] + std::strlen(once));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
