#include "fake_renderer.h"

namespace about {
namespace fake {

renderer_state& renderer() {
    static renderer_state state;
    return state;
}

} // namespace fake

bool gl_context_ready() {
    auto& r = fake::renderer();
    ++r.calls.context;
    return r.context_ready;
}

std::uint32_t renderer_query_integer(int attribute) {
    auto& r = fake::renderer();
    switch (attribute) {
    case renderer_vendor_id:
        ++r.calls.vendor_id;
        return r.vendor_id;
    case renderer_device_id:
        ++r.calls.device_id;
        return r.device_id;
    case renderer_video_memory:
        ++r.calls.video_memory;
        return r.video_memory_mb;
    }
    return 0;
}

std::string renderer_query_text(int attribute) {
    auto& r = fake::renderer();
    switch (attribute) {
    case renderer_vendor_id:
        ++r.calls.vendor_text;
        return r.vendor_text;
    case renderer_device_id:
        ++r.calls.device_text;
        return r.device_text;
    }
    return {};
}

} // namespace about
