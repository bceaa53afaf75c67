/*
 * Turns byte counts into display text, either plain decimal digits or a size divided by 1024 until
 * it fits a unit letter, with -1 giving the missing-value text on both routes.
 */
#include "probes/host/byte_size.h"

#include "probes/host/probe.h"

#include <cmath>
#include <locale>
#include <sstream>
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
    // Rounds up to hundredths after scaling: 1537 bytes are 1.50097 K and print as "1.51 KB",
    // while 1048575 bytes print as "1024 KB".
    const long double rounded = std::ceil(bytes * 100.0L) / 100.0L;

    std::ostringstream text;
    // Keeps a point as the decimal separator whatever the global locale is.
    text.imbue(std::locale::classic());
    text << rounded << ' ' << units[unit];
    if (unit != 0) {
        text << 'B';
    }
    return std::move(text).str();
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
