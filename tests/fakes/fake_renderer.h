// A renderer whose answers a test chooses, in place of SDL and GLX. Every
// call counts.
#pragma once

#include "probes/graphics/gpu_backend.h"

#include <cstdint>
#include <string>
#include <thread>

namespace about::fake {

struct renderer_state {
    bool context_ready = true;
    std::uint32_t vendor_id = 0x10de, device_id = 0x0008, video_memory_mb = 1024;
    std::string vendor_text = "Fake Vendor", device_text = "Fake Device";
    // As with GLX, the queries answer only on the thread where the first
    // successful gl_context_ready made the context current.
    std::thread::id current_on;

    struct {
        int context = 0, vendor_id = 0, device_id = 0, video_memory = 0, vendor_text = 0,
            device_text = 0;
    } calls;

    int queries() const {
        return calls.vendor_id + calls.device_id + calls.video_memory + calls.vendor_text +
               calls.device_text;
    }
};

// The state every fake call reads; a test sets it before the first probe call.
renderer_state& renderer();

} // namespace about::fake
