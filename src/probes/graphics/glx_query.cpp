#include "probes/graphics/gl_libraries.h"
#include "probes/graphics/gpu_backend.h"

namespace about {
namespace {

using query_integer_fn = int (*)(int attribute, unsigned int* value); // Bool result
using query_string_fn = const char* (*)(int attribute);

// Looked up for every query: the probes ask at most three times per process.
template <class Fn>
Fn entry_point(const char* name) {
    return reinterpret_cast<Fn>(gl_entry_point(name));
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
