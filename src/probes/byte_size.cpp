#include "probes/byte_size.h"

#include "probes/probe.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace about {

std::string format_byte_size(long double bytes) {
    if (bytes == -1.0L) {
        return std::string(null_value);
    }
    constexpr std::string_view units = "BKMGTPE";
    std::size_t unit = 0;
    // Scaling stops at the last unit letter; larger values keep more digits.
    while (bytes >= 1024.0L && unit + 1 < units.size()) {
        bytes *= 1.0L / 1024.0L;
        ++unit;
    }
    const long double rounded = std::ceil(bytes * 100.0L) / 100.0L;

    // Six significant digits, trailing zeros dropped, whatever the locale: as
    // a default-formatted stream in the classic locale writes it.
    char text[64];
    char* end =
        std::to_chars(text, text + sizeof text - 4, rounded, std::chars_format::general, 6).ptr;
    *end++ = ' ';
    *end++ = units[unit];
    if (unit != 0) {
        *end++ = 'B';
    }
    return std::string(text, end);
}

std::string byte_count_text(std::int64_t bytes, bool formatted) {
    if (bytes == -1) {
        return std::string(null_value);
    }
    if (formatted) {
        return format_byte_size(static_cast<long double>(bytes));
    }
    return std::to_string(bytes);
}

} // namespace about
