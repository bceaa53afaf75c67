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

text_probe_cache manufacturer;
text_probe_cache renderer;
count_probe_cache memory;

// The database's name for the renderer's number, else the renderer's own text.
std::string named_fact(int attribute, bool is_device) {
    if (!gl_context_ready()) {
        return {};
    }
    // Number 0 means the renderer has no PCI identity: nothing to look up.
    const std::uint32_t number = renderer_query_integer(attribute);
    std::string name = number != 0 ? pci_id_name(number, is_device) : std::string();
    return name.empty() ? renderer_query_text(attribute) : name;
}

std::int64_t memory_fact() {
    const std::uint64_t megabytes =
        gl_context_ready() ? renderer_query_integer(renderer_video_memory) : 0;
    return megabytes != 0 ? static_cast<std::int64_t>(megabytes << 20) : -1;
}

std::string manufacturer_text() {
    return cached_text(manufacturer, [] { return named_fact(renderer_vendor_id, false); });
}

std::string renderer_text() {
    return cached_text(renderer, [] { return named_fact(renderer_device_id, true); });
}

std::int64_t memory_bytes() {
    return cached_fact(memory, memory_fact);
}

// The queries answer only on the thread where the context is current, so the
// first call of any probe settles all three there: the one asked first, then
// the rest in report order. Otherwise an updater asking at the same time as
// the main thread would find no context for the facts it fills.
void settle_all() {
    manufacturer_text();
    renderer_text();
    memory_bytes();
}

} // namespace

void gpu_preload() {
    const std::lock_guard lock(graphics_lock);
    gl_preload();
}

std::string gpu_manufacturer() {
    const std::lock_guard lock(graphics_lock);
    std::string answer = manufacturer_text();
    settle_all();
    return answer;
}

std::string gpu_renderer() {
    const std::lock_guard lock(graphics_lock);
    std::string answer = renderer_text();
    settle_all();
    return answer;
}

std::string gpu_memory(bool formatted) {
    const std::lock_guard lock(graphics_lock);
    const std::int64_t bytes = memory_bytes();
    settle_all();
    return byte_count_text(bytes, formatted);
}

} // namespace about
