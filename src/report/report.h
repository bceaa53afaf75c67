// The report: one labelled line per fact that could be had.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace about {

inline constexpr std::size_t report_rows = 18;

// The labels in report order; a kept row is its label, its value and "\n".
inline constexpr std::array<std::string_view, report_rows> report_labels = {
    "OS DEVICE NAME: ",
    "OS PRODUCT NAME: ",
    "OS KERNEL NAME: ",
    "OS KERNEL RELEASE: ",
    "OS ARCHITECTURE: ",
    "CPU PROCESSOR: ",
    "CPU VENDOR: ",
    "CPU CORE COUNT: ",
    "CPU PROCESSOR COUNT: ",
    "RANDOM-ACCESS MEMORY TOTAL: ",
    "RANDOM-ACCESS MEMORY USED: ",
    "RANDOM-ACCESS MEMORY FREE: ",
    "SWAP MEMORY TOTAL: ",
    "SWAP MEMORY USED: ",
    "SWAP MEMORY FREE: ",
    "GPU MANUFACTURER: ",
    "GPU RENDERER: ",
    "GPU MEMORY: ",
};

// Starts loading what the first report's graphics lines need, in the
// background. Call it after the last environment write that comes before the
// first report, and while no other thread loads libraries.
void report_preload();

// Calls every probe once, in report order, and joins the kept lines. Keeps no
// state; safe to call from several threads at once.
std::string compose_report();

// Joins the rows whose value is not "(null)"; the three swap rows only when
// the swap total (row 13's value) is not "0 B".
std::string format_report(const std::array<std::string, report_rows>& values);

} // namespace about
