// Graphics facts from the current OpenGL renderer, each fetched once per
// process; "(null)" when missing. Call gpu_manufacturer before gpu_renderer:
// the device name comes from the vendor's entries in the PCI ID database.
#pragma once

#include <string>

namespace about {

std::string gpu_manufacturer();
std::string gpu_renderer();
std::string gpu_memory(bool formatted);

} // namespace about
