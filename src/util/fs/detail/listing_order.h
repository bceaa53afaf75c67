// Internal to the file-system library (not installed): the orders in which a
// listing scan leaves its entries (numbered as listing_set_order() takes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace about::fs_detail {

void order_entries(std::vector<std::string>& entries, std::int32_t order);

} // namespace about::fs_detail
