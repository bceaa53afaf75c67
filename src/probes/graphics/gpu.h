// Graphics facts from the current OpenGL renderer, each fetched once per
// process; "(null)" when missing. Call gpu_manufacturer before gpu_renderer:
// the device name comes from the vendor's entries in the PCI ID database.
#pragma once

#include <string>

namespace about {

// Starts loading the graphics libraries in the background, so that the first
// probe call finds them loaded. Call it after the last environment write that
// comes before the first report, and while no other thread loads libraries.
void gpu_preload();

std::string gpu_manufacturer();
std::string gpu_renderer();
std::string gpu_memory(bool formatted);

} // namespace about
