// Internal to the file-system library (not installed): the orders in which a
// listing scan leaves its entries, by the numbers listing_set_order() takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace about::fs_detail {

enum class listing_order : std::int32_t {
    byte_order = 0,
    reversed = 1,
    accessed_oldest = 2,
    accessed_newest = 3,
    modified_oldest = 4,
    modified_newest = 5,
    changed_oldest = 6,
    changed_newest = 7,
    random = 8,
};

// The order a number stands for; any number without one keeps byte order.
listing_order order_from_number(std::int32_t number);

void order_entries(std::vector<std::string>& entries, listing_order order);

} // namespace about::fs_detail
