#include "probes/graphics/renderer.h"

#include "probes/host/probe.h"

// Placeholder until the renderer queries land: no graphics facts.
namespace about {

std::string gpu_manufacturer() {
    return std::string(null_value);
}
std::string gpu_renderer() {
    return std::string(null_value);
}
std::string gpu_memory(bool) {
    return std::string(null_value);
}

} // namespace about
