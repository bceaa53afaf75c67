// Byte counts as the report shows them.
#pragma once

#include <cstdint>
#include <string>

namespace about {

// A number with at most two decimals, rounded up, one space and a binary unit
// ("0 B", "1023 B", "1.01 KB", "16 GB"); "(null)" for -1.
std::string format_byte_size(long double bytes);

// format_byte_size of bytes when formatted, else its plain decimal digits.
// -1 (no value) gives "(null)" either way.
std::string byte_count_text(std::int64_t bytes, bool formatted);

} // namespace about
