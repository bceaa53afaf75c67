/*
 * Collects one value per row in label order, then joins the rows worth showing into the report
 * text. Position alone ties a probe to its label and to the swap range, so adding or moving a row
 * means changing all of them together.
 */
#include "report/report.h"

#include "probes/graphics/gpu.h"
#include "probes/host/cpu.h"
#include "probes/host/memory.h"
#include "probes/host/os.h"
#include "probes/probe.h"

namespace about {
namespace {

// Zero-based positions in report_labels: 12 is the swap total, 13 used, 14 free.
constexpr std::size_t first_swap_row = 12, last_swap_row = 14;

} // namespace

std::string format_report(const std::array<std::string, report_rows>& values) {
    const bool no_swap = values[first_swap_row] == "0 B";
    std::string report;
    report.reserve(1024);
    for (std::size_t row = 0; row < report_rows; ++row) {
        const bool swap_row = row >= first_swap_row && row <= last_swap_row;
        // A missing swap total is not "0 B", so the used and free rows are then judged by their
        // own values.
        if (values[row] == null_value || (swap_row && no_swap)) {
            continue;
        }
        report.append(report_labels[row]).append(values[row]).push_back('\n');
    }
    return report;
}

void report_preload() {
    gpu_preload();
}

std::string compose_report() {
    // Braced initialisation runs the probes in order: the renderer's device
    // name relies on the manufacturer lookup running first.
    return format_report({
        os_device_name(),
        os_product_name(),
        os_kernel_name(),
        os_kernel_release(),
        os_architecture(),
        cpu_processor(),
        cpu_vendor(),
        cpu_core_count(),
        cpu_processor_count(),
        ram_total(true),
        ram_used(true),
        ram_free(true),
        swap_total(true),
        swap_used(true),
        swap_free(true),
        gpu_manufacturer(),
        gpu_renderer(),
        gpu_memory(true),
    });
}

} // namespace about
