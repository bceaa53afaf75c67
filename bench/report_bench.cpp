// What one report costs: warm (caches filled, as in every live update) beside
// the kernel queries it cannot avoid, and cold (a new process's first report).
#include "kernel/kernel.h"
#include "probes/host/os.h"
#include "report/report.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void BM_ComposeReportWarm(benchmark::State& state) {
    benchmark::DoNotOptimize(about::compose_report());
    for (auto _ : state) {
        benchmark::DoNotOptimize(about::compose_report());
    }
}
BENCHMARK(BM_ComposeReportWarm);

// The queries a warm report makes: free pages for the used and the free
// lines, swap pages for the three swap lines, and the page size with each.
void BM_KernelQueriesOfAWarmReport(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            std::uint64_t pages = 0;
            benchmark::DoNotOptimize(about::kernel_page_size());
            benchmark::DoNotOptimize(about::kernel_free_page_count(&pages));
        }
        for (int i = 0; i < 3; ++i) {
            std::uint32_t used = 0, total = 0;
            benchmark::DoNotOptimize(about::kernel_page_size());
            benchmark::DoNotOptimize(about::kernel_swap_pages(&used, &total));
        }
    }
}
BENCHMARK(BM_KernelQueriesOfAWarmReport);

using seconds = std::chrono::duration<double>;

double cold_report() {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(about::compose_report());
    return seconds(std::chrono::steady_clock::now() - start).count();
}

double cold_architecture() {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(about::os_architecture());
    return seconds(std::chrono::steady_clock::now() - start).count();
}

// Runs this program anew with --cold=WHAT, so that every cache starts empty,
// and takes the time that the new process measured.
void time_in_new_process(benchmark::State& state, const char* what) {
    const std::string option = std::string("--cold=") + what;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>("report_bench"), const_cast<char*>(option.c_str()),
                        nullptr};
        pid_t child = 0;
        const int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(channel[1]);
        double elapsed = 0;
        if (failed != 0 || read(channel[0], &elapsed, sizeof elapsed) != sizeof elapsed) {
            state.SkipWithError("the measuring process failed");
        }
        close(channel[0]);
        waitpid(child, nullptr, 0);
        state.SetIterationTime(elapsed);
    }
}

void BM_ComposeReportCold(benchmark::State& state) {
    time_in_new_process(state, "report");
}
BENCHMARK(BM_ComposeReportCold)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

// The one "uname -m" child process of a cold report.
void BM_ArchitectureCold(benchmark::State& state) {
    time_in_new_process(state, "architecture");
}
BENCHMARK(BM_ArchitectureCold)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace

int main(int argc, char** argv) {
    // The graphics lines are measured on their own; without a display they
    // give up at once.
    unsetenv("DISPLAY");
    if (argc == 2 && std::string_view(argv[1]).rfind("--cold=", 0) == 0) {
        const double elapsed =
            std::string_view(argv[1]) == "--cold=report" ? cold_report() : cold_architecture();
        return write(STDOUT_FILENO, &elapsed, sizeof elapsed) == sizeof elapsed ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
