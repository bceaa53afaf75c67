#include "probes/graphics/gpu.h"

#include "probes/byte_size.h"
#include "probes/graphics/gpu_backend.h"
#include "probes/graphics/pci_ids.h"
#include "probes/probe.h"

#include <mutex>

namespace about {
namespace {

// One lock for every call of the three probes: they share the hidden context
// and the PCI name tables, and the queries may only run one at a time. The
// environment lock is taken inside it (gl_context_ready), never around it.
std::mutex graphics_lock;

struct named_probe {
    const int attribute;
    const bool is_device;
    std::string cache;
    bool failed = false;
};

named_probe manufacturer{renderer_vendor_id, false, {}};
named_probe renderer{renderer_device_id, true, {}};

std::int64_t memory_cache = -1;
bool memory_failed = false;

// The database's name for the renderer's number, else the renderer's own text.
std::string named_fact(named_probe& probe) {
    const std::lock_guard lock(graphics_lock);
    if (!probe.cache.empty()) {
        return probe.cache;
    }
    if (probe.failed) {
        return std::string(null_value);
    }
    if (!gl_context_ready()) {
        probe.failed = true;
        return std::string(null_value);
    }
    // Number 0 means the renderer has no PCI identity: nothing to look up.
    const std::uint32_t number = renderer_query_integer(probe.attribute);
    probe.cache = number != 0 ? pci_id_name(number, probe.is_device) : std::string();
    if (probe.cache.empty()) {
        probe.cache = renderer_query_text(probe.attribute);
    }
    if (probe.cache.empty()) {
        probe.failed = true;
        return std::string(null_value);
    }
    return probe.cache;
}

} // namespace

std::string gpu_manufacturer() {
    return named_fact(manufacturer);
}

std::string gpu_renderer() {
    return named_fact(renderer);
}

std::string gpu_memory(bool formatted) {
    const std::lock_guard lock(graphics_lock);
    if (memory_cache == -1 && !memory_failed) {
        const std::uint64_t megabytes =
            gl_context_ready() ? renderer_query_integer(renderer_video_memory) : 0;
        if (megabytes != 0) {
            memory_cache = static_cast<std::int64_t>(megabytes << 20);
        } else {
            memory_failed = true;
        }
    }
    return byte_count_text(memory_cache, formatted);
}

} // namespace about
