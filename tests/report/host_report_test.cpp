// The report's host lines on this machine, against independent sources.
#include "probes/byte_size.h"
#include "probes/host/memory.h"
#include "report/report.h"
#include "support/command.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace about {
namespace {

using test::command_line;

// Splits each line at its first ": ", so a value may contain that pair again, but every line must
// have it once. Facts left out of the report have no key here; looking one up with [] inserts an
// empty text, which then fails the comparison.
std::map<std::string, std::string> report_values() {
    std::map<std::string, std::string> values;
    std::istringstream lines(compose_report());
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(": ");
        values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return values;
}

// Bytes of a /proc/meminfo field (given there in kB).
long double meminfo_bytes(const std::string& field) {
    // The colon is part of the first column in that file, so it belongs in the match. If the field
    // is absent the command prints nothing and stold throws.
    return std::stold(command_line("awk '$1 == \"" + field + ":\" { print $2 }' /proc/meminfo")) *
           1024;
}

// A size text such as "23.45 GB" back in bytes.
long double size_bytes(const std::string& text) {
    std::istringstream in(text);
    long double number = 0;
    std::string unit;
    in >> number >> unit;
    const std::string units = "BKMGTPE";
    // The position of the unit's first letter is the power of 1024: for "23.45 GB", G is at 3,
    // giving 23.45 * 1024^3.
    return number * std::pow(1024.0L, static_cast<long double>(units.find(unit[0])));
}

TEST(HostReport, IdentityLinesMatchUnameAndProcCpuinfo) {
    auto values = report_values();
    EXPECT_EQ(values["OS DEVICE NAME"], command_line("uname -n"));
    EXPECT_EQ(values["OS KERNEL NAME"], command_line("uname -s"));
    EXPECT_EQ(values["OS KERNEL RELEASE"], command_line("uname -r"));
    EXPECT_EQ(values["OS PRODUCT NAME"], command_line("uname -s") + " " + command_line("uname -r"));
    EXPECT_EQ(values["OS ARCHITECTURE"], command_line("uname -m"));
    // The file repeats the model name for each processor, so only the first is taken, and its
    // trailing spaces are cut because the probe trims them as well.
    EXPECT_EQ(values["CPU PROCESSOR"],
              command_line("sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1 | "
                           "sed 's/ *$//'"));
    EXPECT_EQ(values["CPU VENDOR"],
              command_line("sed -n 's/^vendor_id[[:space:]]*: //p' /proc/cpuinfo | head -n 1"));
}

TEST(HostReport, CountsMatchLscpu) {
    auto values = report_values();
    // Comment lines start with '#'; the rest is one line per logical processor.
    EXPECT_EQ(values["CPU PROCESSOR COUNT"], command_line("lscpu -p=CPU | grep -vc '^#'"));
    // Threads of one core print the same socket and core pair, so sort -u leaves one line per
    // physical core: 8 processors with 2 threads each give 4.
    EXPECT_EQ(values["CPU CORE COUNT"],
              command_line("lscpu -p=SOCKET,CORE | grep -v '^#' | sort -u | wc -l"));
}

TEST(HostReport, MemoryLinesMatchProcMeminfo) {
    auto values = report_values();
    const long double total = meminfo_bytes("MemTotal");
    EXPECT_EQ(values["RANDOM-ACCESS MEMORY TOTAL"], format_byte_size(total));

    // Free memory moves while we look; allow a little drift.
    const long double free = size_bytes(values["RANDOM-ACCESS MEMORY FREE"]);
    // The report was composed before this read, so the margin is 2% of total memory.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(meminfo_bytes("MemFree")),
                static_cast<double>(total) * 0.02);
    const long double used = size_bytes(values["RANDOM-ACCESS MEMORY USED"]);
    // Both figures are parsed back from shortened size texts and free memory is read live, so the
    // sum is only near the total.
    EXPECT_NEAR(static_cast<double>(used + free), static_cast<double>(total),
                static_cast<double>(total) * 0.01);

    // The plain forms add up exactly when read together.
    const long double plain_total = std::stold(ram_total(false));
    EXPECT_EQ(plain_total, total);
}

TEST(HostReport, SwapLinesFollowProcSwaps) {
    auto values = report_values();
    const long double swap = meminfo_bytes("SwapTotal");
    if (swap == 0) {
        // Uses count because [] would create the very key whose absence is being tested.
        EXPECT_EQ(values.count("SWAP MEMORY TOTAL"), 0u);
        EXPECT_EQ(values.count("SWAP MEMORY USED"), 0u);
        EXPECT_EQ(values.count("SWAP MEMORY FREE"), 0u);
    } else {
        EXPECT_EQ(values["SWAP MEMORY TOTAL"], format_byte_size(swap));
        // Only the presence of these lines is checked, since their values can change between
        // reads.
        EXPECT_EQ(values.count("SWAP MEMORY USED"), 1u);
        EXPECT_EQ(values.count("SWAP MEMORY FREE"), 1u);
    }
}

} // namespace
} // namespace about
