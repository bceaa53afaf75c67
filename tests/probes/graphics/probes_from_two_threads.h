// The three graphics probes asked by two threads at once, as the main thread
// and the updater could.
#pragma once

#include "probes/graphics/gpu.h"

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace about::test {

using gpu_answers = std::array<std::string, 3>; // manufacturer, renderer, memory

inline std::pair<gpu_answers, gpu_answers> probes_from_two_threads() {
    const auto ask = [](gpu_answers& out) {
        out = {gpu_manufacturer(), gpu_renderer(), gpu_memory(true)};
    };
    gpu_answers first, second;
    std::thread a(ask, std::ref(first)), b(ask, std::ref(second));
    a.join();
    b.join();
    return {first, second};
}

} // namespace about::test
