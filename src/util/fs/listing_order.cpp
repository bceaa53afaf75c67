/*
 * Reorders a finished list of paths in place. order_from_number() turns the stored number into a
 * listing_order, and order_entries() picks the matching step: nothing, a reversal, sort_by_time()
 * or shuffle(). Entries must arrive in ascending byte order, since byte order is left as it came,
 * reversal only flips it and equal times fall back on it.
 */
#include "util/fs/detail/listing_order.h"

#include "util/fs/detail/stamps.h"
#include "util/fs/detail/walk.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <sys/stat.h>
#include <utility>

namespace about::fs_detail {
namespace {

enum class time_sense { oldest_first, newest_first };

// Each entry's time is read once before sorting: a time that changes during
// the sort cannot then break the comparison's consistency.
void sort_by_time(std::vector<std::string>& entries, stamp_kind kind, time_sense sense) {
    // Pairs a time with an index into entries, so sorting swaps small keys and leaves the strings
    // where they are.
    std::vector<std::pair<std::time_t, std::size_t>> keys;
    keys.reserve(entries.size());
    long_path_status reader; // entries deep in a tree have paths longer than a lookup takes
    for (std::size_t i = 0; i < entries.size(); ++i) {
        struct stat status {};
        // An unreadable entry stays in the list; with time 0 it comes before later times when
        // oldest go first, and after them when newest do.
        const std::time_t when = reader.read(entries[i], status) ? stamp_of(status, kind) : 0;
        keys.emplace_back(when, i);
    }
    const bool newest_first = sense == time_sense::newest_first;
    // Newest first has its own comparison because reversing an ascending result would also flip
    // ties: times 5, 9, 5 for a, b, c give b, a, c here, not b, c, a.
    std::stable_sort(keys.begin(), keys.end(), [newest_first](const auto& a, const auto& b) {
        return newest_first ? a.first > b.first : a.first < b.first;
    });
    std::vector<std::string> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) {
        // Each index occurs in exactly one key, so no string is moved from twice.
        sorted.push_back(std::move(entries[key.second]));
    }
    entries = std::move(sorted);
}

std::uint32_t random_seed() {
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (...) {
        // Opening or reading the device can throw; the clock's low 32 bits then serve as the seed.
        return static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

// Every permutation equally likely, from a generator seeded once per shuffle.
void shuffle(std::vector<std::string>& entries) {
    if (entries.size() < 2) {
        return;
    }
    std::mt19937 generator(random_seed());
    std::shuffle(entries.begin(), entries.end(), generator);
}

} // namespace

listing_order order_from_number(std::int32_t number) {
    // The range is tested before the cast, so -1 or 9 becomes byte order.
    return number >= static_cast<std::int32_t>(listing_order::byte_order) &&
                   number <= static_cast<std::int32_t>(listing_order::random)
               ? static_cast<listing_order>(number)
               : listing_order::byte_order;
}

void order_entries(std::vector<std::string>& entries, listing_order order) {
    switch (order) {
    case listing_order::byte_order:
        break;
    case listing_order::reversed:
        std::reverse(entries.begin(), entries.end());
        break;
    case listing_order::accessed_oldest:
        sort_by_time(entries, stamp_kind::accessed, time_sense::oldest_first);
        break;
    case listing_order::accessed_newest:
        sort_by_time(entries, stamp_kind::accessed, time_sense::newest_first);
        break;
    case listing_order::modified_oldest:
        sort_by_time(entries, stamp_kind::modified, time_sense::oldest_first);
        break;
    case listing_order::modified_newest:
        sort_by_time(entries, stamp_kind::modified, time_sense::newest_first);
        break;
    case listing_order::changed_oldest:
        sort_by_time(entries, stamp_kind::changed, time_sense::oldest_first);
        break;
    case listing_order::changed_newest:
        sort_by_time(entries, stamp_kind::changed, time_sense::newest_first);
        break;
    case listing_order::random:
        shuffle(entries);
        break;
    }
}

} // namespace about::fs_detail
