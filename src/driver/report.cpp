/*
 * Builds the report as one string, a labelled line per fact, in the fixed order of the calls. Each
 * value passes through a filter that drops the whole line, label included, when the value equals
 * null_value, so a failed lookup leaves no gap. Swap lines pass a second test on the swap total
 * before they reach that filter.
 */
#include "driver/report.h"

#include "probes/graphics/renderer.h"
#include "probes/host/cpu.h"
#include "probes/host/memory.h"
#include "probes/host/os.h"
#include "probes/host/probe.h"

#include <string_view>

namespace about {
namespace {

void append_line(std::string& report, std::string_view label, const std::string& value) {
    if (value == null_value) {
        return;
    }
    // push_back returns nothing, so it has to end the chain.
    report.append(label).append(value).push_back('\n');
}

// The three swap lines appear only when some swap is configured.
void append_swap_line(std::string& report, std::string_view label, const std::string& value,
                      const std::string& total) {
    // A total of "0 B" drops the line even when its own value is known. A total equal to
    // null_value does not: used and free are then still judged by their own values.
    if (value != null_value && total != "0 B") {
        append_line(report, label, value);
    }
}

} // namespace

std::string compose_report() {
    std::string report;
    // Only capacity is set aside; a longer report still grows.
    report.reserve(1024);
    append_line(report, "OS DEVICE NAME: ", os_device_name());
    append_line(report, "OS PRODUCT NAME: ", os_product_name());
    append_line(report, "OS KERNEL NAME: ", os_kernel_name());
    append_line(report, "OS KERNEL RELEASE: ", os_kernel_release());
    append_line(report, "OS ARCHITECTURE: ", os_architecture());
    append_line(report, "CPU PROCESSOR: ", cpu_processor());
    append_line(report, "CPU VENDOR: ", cpu_vendor());
    append_line(report, "CPU CORE COUNT: ", cpu_core_count());
    append_line(report, "CPU PROCESSOR COUNT: ", cpu_processor_count());
    append_line(report, "RANDOM-ACCESS MEMORY TOTAL: ", ram_total(true));
    append_line(report, "RANDOM-ACCESS MEMORY USED: ", ram_used(true));
    append_line(report, "RANDOM-ACCESS MEMORY FREE: ", ram_free(true));
    // Read once, so that all three swap lines are judged by the same total.
    const std::string swap = swap_total(true);
    append_swap_line(report, "SWAP MEMORY TOTAL: ", swap, swap);
    append_swap_line(report, "SWAP MEMORY USED: ", swap_used(true), swap);
    append_swap_line(report, "SWAP MEMORY FREE: ", swap_free(true), swap);
    // The renderer's device name relies on the manufacturer lookup running first.
    append_line(report, "GPU MANUFACTURER: ", gpu_manufacturer());
    // Must stay a later statement than the manufacturer's: as arguments of one call, the two
    // lookups could run in either order.
    append_line(report, "GPU RENDERER: ", gpu_renderer());
    append_line(report, "GPU MEMORY: ", gpu_memory(true));
    return report;
}

} // namespace about
