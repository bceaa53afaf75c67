// What every probe shares: the text for a missing fact, and the caches of
// facts that cannot change while the program runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace about {

// A probe's answer when its fact cannot be had.
inline constexpr std::string_view null_value = "(null)";

// A fact fetched once per process. The first call fetches under the lock; a
// concurrent first call waits for it; later calls read without locking. A
// failed first fetch is final.
struct text_probe_cache {
    std::atomic<bool> settled{false};
    std::mutex fill;
    std::string text;
};

struct count_probe_cache {
    std::atomic<bool> settled{false};
    std::mutex fill;
    std::int64_t value = -1;
};

// fetch() gives the fact's text; the empty text is a failure.
template <class Fetch>
std::string cached_text(text_probe_cache& cache, Fetch fetch) {
    if (!cache.settled.load(std::memory_order_acquire)) {
        const std::lock_guard lock(cache.fill);
        if (!cache.settled.load(std::memory_order_relaxed)) {
            cache.text = fetch();
            cache.settled.store(true, std::memory_order_release);
        }
    }
    return cache.text.empty() ? std::string(null_value) : cache.text;
}

// fetch() gives the value, or -1 for a failure.
template <class Fetch>
std::int64_t cached_count(count_probe_cache& cache, Fetch fetch) {
    if (!cache.settled.load(std::memory_order_acquire)) {
        const std::lock_guard lock(cache.fill);
        if (!cache.settled.load(std::memory_order_relaxed)) {
            cache.value = fetch();
            cache.settled.store(true, std::memory_order_release);
        }
    }
    return cache.value;
}

} // namespace about
