// What every probe shares: the text for a missing fact, and the caches of
// facts that cannot change while the program runs.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

namespace about {

// A probe's answer when its fact cannot be had.
inline constexpr std::string_view null_value = "(null)";

// What a cache holds for a fact that could not be had: the empty text, or the
// count -1.
template <class Fact>
Fact missing_fact() {
    if constexpr (std::is_same_v<Fact, std::string>) {
        return {};
    } else {
        return Fact{-1};
    }
}

// A fact fetched once per process: the first call fetches it, a concurrent
// first call waits for that, later calls only copy it.
template <class Fact>
struct probe_cache {
    std::once_flag filled;
    Fact fact = missing_fact<Fact>();
};

using text_probe_cache = probe_cache<std::string>;
using count_probe_cache = probe_cache<std::int64_t>;

// fetch() gives the fact, or missing_fact() for a failure. A failed first
// fetch is final, and so is one that throws: no probe ends the program, and
// none is asked twice.
template <class Fact, class Fetch>
Fact cached_fact(probe_cache<Fact>& cache, Fetch fetch) {
    std::call_once(cache.filled, [&] {
        try {
            cache.fact = fetch();
        } catch (...) {
            cache.fact = missing_fact<Fact>();
        }
    });
    return cache.fact;
}

// The cached text, or null_value when it is missing.
template <class Fetch>
std::string cached_text(text_probe_cache& cache, Fetch fetch) {
    std::string text = cached_fact(cache, fetch);
    return text.empty() ? std::string(null_value) : text;
}

} // namespace about
