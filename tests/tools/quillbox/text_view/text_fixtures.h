// What the text view's tests share: the tool's report as it looks on a
// machine with every fact, and a measure with fixed advances.
#pragma once

#include "text_view/layout.h"

#include <string>
#include <string_view>

namespace about::quillbox::testing {

// Every line the tool can write, in its order, with the live values given.
inline std::string full_report(std::string_view used = "1.50 GB",
                               std::string_view free = "14.50 GB") {
    return std::string("OS DEVICE NAME: testbox\n"
                       "OS PRODUCT NAME: FreeBSD\n"
                       "OS KERNEL NAME: FreeBSD\n"
                       "OS KERNEL RELEASE: 14.1-RELEASE\n"
                       "OS ARCHITECTURE: amd64\n"
                       "CPU PROCESSOR: Test CPU @ 3.00GHz\n"
                       "CPU VENDOR: GenuineIntel\n"
                       "CPU CORE COUNT: 8\n"
                       "CPU PROCESSOR COUNT: 16\n"
                       "RANDOM-ACCESS MEMORY TOTAL: 16 GB\n"
                       "RANDOM-ACCESS MEMORY USED: ") +
           std::string(used) + "\nRANDOM-ACCESS MEMORY FREE: " + std::string(free) +
           "\nSWAP MEMORY TOTAL: 2 GB\n"
           "SWAP MEMORY USED: 0 B\n"
           "SWAP MEMORY FREE: 2 GB\n"
           "GPU MANUFACTURER: Intel\n"
           "GPU RENDERER: Mesa Intel(R) UHD Graphics 630 (CFL GT2)\n"
           "GPU MEMORY: 1.50 GB\n";
}

// 10 px a character (a UTF-8 character's bytes count once).
inline float fixed_advance(std::string_view text) {
    float width = 0;
    for (const char c : text) {
        width += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 10.0f : 0.0f;
    }
    return width;
}

inline view_metrics test_metrics(label_alignment alignment = label_alignment::left) {
    view_metrics metrics;
    metrics.line_height = 20;
    metrics.group_gap = 8;
    metrics.column_gap = 12;
    metrics.feed_width = 5;
    metrics.alignment = alignment;
    return metrics;
}

inline text_page test_page(std::string message, label_alignment alignment = label_alignment::left) {
    return lay_out_page(std::move(message), fixed_advance, test_metrics(alignment));
}

} // namespace about::quillbox::testing
