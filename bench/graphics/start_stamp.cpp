// A stand-in dialog: writes the CLOCK_MONOTONIC time at which it started, in
// nanoseconds, to the file named by BENCH_STAMP, and ends at once.
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("BENCH_STAMP");
    if (path == nullptr) {
        return 0;
    }
    if (std::FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fclose(out);
    }
    return 0;
}
