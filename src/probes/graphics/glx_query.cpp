#include "probes/graphics/gpu_backend.h"

#include <GL/glx.h>

namespace about {
namespace {

using query_integer_fn = Bool (*)(int attribute, unsigned int* value);
using query_string_fn = const char* (*)(int attribute);

// Looked up for every query: the probes ask at most three times per process.
template <class Fn>
Fn entry_point(const char* name) {
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

std::uint32_t renderer_query_integer(int attribute) {
    unsigned int value = 0;
    if (const auto query = entry_point<query_integer_fn>("glXQueryCurrentRendererIntegerMESA")) {
        // False leaves the value 0, which is all the probes need to know.
        (void)query(attribute, &value);
    }
    return value;
}

std::string renderer_query_text(int attribute) {
    if (const auto query = entry_point<query_string_fn>("glXQueryCurrentRendererStringMESA")) {
        if (const char* text = query(attribute)) {
            return text;
        }
    }
    return {};
}

} // namespace about
