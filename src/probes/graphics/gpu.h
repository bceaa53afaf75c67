// Graphics facts from the current OpenGL renderer, each fetched once per
// process; "(null)" when missing. The first call of any of the three fetches
// all of them on the calling thread: the one asked, then the others in report
// order. The device name comes from the vendor's entries in the PCI ID
// database: ask gpu_manufacturer first, as the report does.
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
