#include "probes/host/memory.h"

#include "kernel/kernel.h"
#include "probes/byte_size.h"
#include "probes/probe.h"

namespace about {
namespace {

count_probe_cache total_cache;

// Page size times a page count; -1 when the count cannot be read.
template <class Query>
std::int64_t pages_in_bytes(Query query) {
    const long page_size = kernel_page_size();
    std::uint64_t pages = 0;
    if (query(&pages) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(page_size) * pages);
}

// The memory total, read once: a failed first read is final too; -1 when
// missing.
std::int64_t total_bytes() {
    return cached_fact(total_cache, [] {
        const std::int64_t bytes = pages_in_bytes(kernel_page_count);
        return bytes == 0 ? std::int64_t{-1} : bytes;
    });
}

// Read afresh on every call; -1 when missing, a count of 0 included.
std::int64_t free_bytes() {
    const std::int64_t bytes = pages_in_bytes(kernel_free_page_count);
    return bytes == 0 ? -1 : bytes;
}

enum class swap_part { total, used, free };

std::string swap_value(swap_part part, bool formatted) {
    const long page_size = kernel_page_size();
    std::uint32_t used = 0, total = 0;
    if (kernel_swap_pages(&used, &total) == -1) {
        return std::string(null_value);
    }
    const std::uint32_t pages = part == swap_part::total  ? total
                                : part == swap_part::used ? used
                                                          : total - used;
    const auto bytes =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(page_size) * std::uint64_t{pages});
    return byte_count_text(bytes, formatted);
}

} // namespace

std::string ram_total(bool formatted) {
    return byte_count_text(total_bytes(), formatted);
}

std::string ram_free(bool formatted) {
    return byte_count_text(free_bytes(), formatted);
}

std::string ram_used(bool formatted) {
    const std::int64_t total = total_bytes();
    const std::int64_t free = free_bytes();
    if (total == -1 || free == -1) {
        return std::string(null_value);
    }
    // Memory added since the total was cached can make this negative: shown as
    // it is, since only -1 means "no value".
    return byte_count_text(static_cast<std::int64_t>(static_cast<std::uint64_t>(total) -
                                                     static_cast<std::uint64_t>(free)),
                           formatted);
}

std::string swap_total(bool formatted) {
    return swap_value(swap_part::total, formatted);
}
std::string swap_used(bool formatted) {
    return swap_value(swap_part::used, formatted);
}
std::string swap_free(bool formatted) {
    return swap_value(swap_part::free, formatted);
}

} // namespace about
