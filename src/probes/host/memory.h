// Memory and swap. All but ram_total are read afresh on every call. With
// formatted true a value is a size text ("16 GB", "0 B"), else plain decimal
// bytes; "(null)" when missing. "Free" is the kernel's free-page count; "used"
// is everything else, caches included.
#pragma once

#include <string>

namespace about {

std::string ram_total(bool formatted);
std::string ram_used(bool formatted);
std::string ram_free(bool formatted);
std::string swap_total(bool formatted);
std::string swap_used(bool formatted);
std::string swap_free(bool formatted);

} // namespace about
