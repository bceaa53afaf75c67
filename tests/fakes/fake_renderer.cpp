/*
 * Stands in for the graphics calls with one shared state, which also remembers the thread that
 * owns the context. gl_context_ready must succeed on a thread before the queries there give the
 * chosen values; elsewhere they give zero or empty text, yet are still counted.
 */
#include "fake_renderer.h"

namespace about {
namespace fake {

renderer_state& renderer() {
    static renderer_state state;
    return state;
}

} // namespace fake

// Nothing to load ahead.
void gl_preload() {}

bool gl_context_ready() {
    auto& r = fake::renderer();
    ++r.calls.context;
    // A default id means no thread has claimed the context. Later calls from other threads still
    // return true but do not take it over.
    if (r.context_ready && r.current_on == std::thread::id()) {
        r.current_on = std::this_thread::get_id();
    }
    return r.context_ready;
}

namespace {

bool context_current_here() {
    return fake::renderer().current_on == std::this_thread::get_id();
}

} // namespace

std::uint32_t renderer_query_integer(int attribute) {
    auto& r = fake::renderer();
    const bool here = context_current_here();
    switch (attribute) {
    case renderer_vendor_id:
        ++r.calls.vendor_id;
        return here ? r.vendor_id : 0;
    case renderer_device_id:
        ++r.calls.device_id;
        return here ? r.device_id : 0;
    case renderer_video_memory:
        ++r.calls.video_memory;
        return here ? r.video_memory_mb : 0;
    }
    return 0;
}

std::string renderer_query_text(int attribute) {
    auto& r = fake::renderer();
    const bool here = context_current_here();
    switch (attribute) {
    case renderer_vendor_id:
        ++r.calls.vendor_text;
        return here ? r.vendor_text : std::string();
    case renderer_device_id:
        ++r.calls.device_text;
        return here ? r.device_text : std::string();
    }
    // Any other attribute, video memory included, has no text and is not counted.
    return {};
}

} // namespace about
