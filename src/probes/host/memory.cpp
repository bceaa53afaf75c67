#include "probes/host/memory.h"

#include "kernel/kernel.h"
#include "probes/byte_size.h"
#include "probes/probe.h"

#include <cstdlib>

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

// The plain digits of a memory probe; -1 for "(null)".
std::int64_t parse_plain(const std::string& text) {
    if (text == null_value) {
        return -1;
    }
    return static_cast<std::int64_t>(std::strtoull(text.c_str(), nullptr, 10));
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
    const std::int64_t total = cached_count(total_cache, [] {
        const std::int64_t bytes = pages_in_bytes(kernel_page_count);
        return bytes == 0 ? std::int64_t{-1} : bytes;
    });
    return byte_count_text(total, formatted);
}

std::string ram_free(bool formatted) {
    const std::int64_t bytes = pages_in_bytes(kernel_free_page_count);
    return bytes == 0 ? std::string(null_value) : byte_count_text(bytes, formatted);
}

std::string ram_used(bool formatted) {
    const std::int64_t total = parse_plain(ram_total(false));
    const std::string free_text = ram_free(false);
    if (free_text == null_value) {
        return std::string(null_value);
    }
    const std::int64_t free = parse_plain(free_text);
    if (total == -1 || free == -1) {
        return std::string(null_value);
    }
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
