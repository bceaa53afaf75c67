#include "kernel/kernel_linux.h"

#include "kernel/kernel.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utility>

namespace about {
namespace {

// Reads a whole file of at most `limit` bytes; a longer one is not what the
// kernel writes there, and reads as a failure.
bool read_small_file(const std::string& path, std::size_t limit, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text->assign(limit + 1, '\0');
    in.read(text->data(), static_cast<std::streamsize>(text->size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    text->resize(got);
    return got <= limit && !in.bad();
}

bool read_number(const std::string& path, long* value) {
    std::ifstream in(path);
    return static_cast<bool>(in >> *value);
}

// Linux numbers its processors below NR_CPUS, which no configuration sets
// above 8192 (x86's MAXSMP; the other architectures stop at or below it). A
// fixed bound rather than sysconf's count of configured processors: that count
// comes from the same /sys tree as the list, so it bounds nothing when the
// tree is not what the kernel made.
constexpr long cpu_number_limit = 8192;

// The longest list naming processors below the limit: every other one, each
// with its comma ("0,2,4,...,8190,"), and a line feed.
constexpr std::size_t cpu_list_limit = 64 * 1024;

constexpr std::size_t cpuinfo_line_limit = 64 * 1024;

// Parses a CPU list such as "0-3,8,10-11" into processor numbers. A list that
// names a processor the kernel cannot have is no list.
bool parse_cpu_list(std::string_view list, std::set<long>* cpus) {
    std::istringstream in{std::string(list)};
    std::string range;
    while (std::getline(in, range, ',')) {
        long first = 0, last = 0;
        char dash = 0;
        std::istringstream item(range);
        if (!(item >> first)) {
            return false;
        }
        last = first;
        if (item >> dash && (dash != '-' || !(item >> last))) {
            return false;
        }
        if (first < 0 || last < first || last >= cpu_number_limit) {
            return false;
        }
        for (long cpu = first; cpu <= last; ++cpu) {
            cpus->insert(cpu);
        }
    }
    return !cpus->empty();
}

bool read_memory(struct sysinfo* info, long* page_size) {
    *page_size = sysconf(_SC_PAGESIZE);
    return *page_size > 0 && sysinfo(info) == 0;
}

std::uint64_t to_pages(unsigned long amount, unsigned int unit, long page_size) {
    return static_cast<std::uint64_t>(amount) * (unit == 0 ? 1 : unit) /
           static_cast<std::uint64_t>(page_size);
}

} // namespace

namespace linux_backend {

int cpu_model(const std::string& root, char* buffer, std::size_t* length) {
    std::ifstream in(root + "/proc/cpuinfo");
    // The longest line the kernel writes there is the flags line, a few
    // kilobytes; a longer one (an endless file bound over it) ends the search.
    std::string storage(cpuinfo_line_limit, '\0');
    while (in.getline(storage.data(), static_cast<std::streamsize>(storage.size()))) {
        const std::string_view line(storage.data()); // ended by getline's NUL
        if (line.rfind("model name", 0) != 0) {
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string_view value(line);
        value.remove_prefix(colon + 1);
        if (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        if (value.size() + 1 > *length) {
            return -1;
        }
        std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = '\0';
        return 0;
    }
    return -1;
}

int core_count(const std::string& root, std::int32_t* value) {
    const std::string cpu_dir = root + "/sys/devices/system/cpu/";
    std::string online;
    std::set<long> cpus;
    if (!read_small_file(cpu_dir + "online", cpu_list_limit, &online) ||
        !parse_cpu_list(online, &cpus)) {
        return -1;
    }
    std::set<std::pair<long, long>> cores;
    for (long cpu : cpus) {
        const std::string topology = cpu_dir + "cpu" + std::to_string(cpu) + "/topology/";
        long package = 0, core = 0;
        if (!read_number(topology + "physical_package_id", &package) ||
            !read_number(topology + "core_id", &core)) {
            return -1;
        }
        cores.emplace(package, core);
    }
    *value = static_cast<std::int32_t>(cores.size());
    return 0;
}

} // namespace linux_backend

int kernel_cpu_model(char* buffer, std::size_t* length) {
    return linux_backend::cpu_model("", buffer, length);
}

// glibc counts the processors of /sys/devices/system/cpu/online, which a mount
// namespace can replace: a count the kernel cannot have is no count, as for
// the cores.
int kernel_processor_count(std::int32_t* value) {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 0 || count > cpu_number_limit) {
        return -1;
    }
    *value = static_cast<std::int32_t>(count);
    return 0;
}

int kernel_core_count(std::int32_t* value) {
    return linux_backend::core_count("", value);
}

int kernel_page_count(std::uint64_t* value) {
    struct sysinfo info {};
    long page_size = 0;
    if (!read_memory(&info, &page_size)) {
        return -1;
    }
    *value = to_pages(info.totalram, info.mem_unit, page_size);
    return 0;
}

int kernel_free_page_count(std::uint64_t* value) {
    struct sysinfo info {};
    long page_size = 0;
    if (!read_memory(&info, &page_size)) {
        return -1;
    }
    *value = to_pages(info.freeram, info.mem_unit, page_size);
    return 0;
}

long kernel_page_size() {
    return sysconf(_SC_PAGESIZE);
}

int kernel_swap_pages(std::uint32_t* used, std::uint32_t* total) {
    struct sysinfo info {};
    long page_size = 0;
    if (!read_memory(&info, &page_size)) {
        return -1;
    }
    const std::uint64_t all = to_pages(info.totalswap, info.mem_unit, page_size);
    const std::uint64_t free = to_pages(info.freeswap, info.mem_unit, page_size);
    *total = static_cast<std::uint32_t>(all);
    *used = static_cast<std::uint32_t>(all - free);
    return 0;
}

int kernel_executable_path(char* buffer, std::size_t* length) {
    char path[PATH_MAX];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    if (size < 0 || static_cast<std::size_t>(size) == sizeof path) {
        return -1;
    }
    const auto needed = static_cast<std::size_t>(size) + 1;
    if (buffer == nullptr) {
        *length = needed;
        return 0;
    }
    if (*length < needed) {
        return -1;
    }
    std::memcpy(buffer, path, static_cast<std::size_t>(size));
    buffer[size] = '\0';
    return 0;
}

} // namespace about
