/*
 * Checks how the report text is put together, first from chosen values and then from the probes
 * themselves. The formatting tests fill an array with one value per row, mostly starting from
 * "(null)" everywhere, and compare the whole text that format_report returns. The composing tests
 * call compose_report in a fresh process, so that the probes start with nothing cached. Small line
 * helpers separate rows that may change between two reports, where only the form of the value is
 * checked, from rows that must be identical.
 */
#include "fake_renderer.h"
#include "report/report.h"
#include "support/fresh_process.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <latch>
#include <sstream>
#include <thread>
#include <vector>

namespace about {
namespace {

using values_t = std::array<std::string, report_rows>;

// With "(null)" as the value this is a report in which every row is left out, so a test sets only
// the rows it cares about.
values_t all(const std::string& value) {
    values_t values;
    values.fill(value);
    return values;
}

// Positions in the report's row order; they must agree with the labels beside v12, v13 and v14 in
// the test below.
constexpr std::size_t swap_total_row = 12, swap_used_row = 13, swap_free_row = 14;

TEST(FormatReport, KeepsEveryRowInOrder) {
    values_t values;
    for (std::size_t row = 0; row < report_rows; ++row) {
        // Each value carries its row number, so two swapped rows would show up in the text.
        values[row] = std::string("v").append(std::to_string(row));
    }
    EXPECT_EQ(format_report(values), "OS DEVICE NAME: v0\n"
                                     "OS PRODUCT NAME: v1\n"
                                     "OS KERNEL NAME: v2\n"
                                     "OS KERNEL RELEASE: v3\n"
                                     "OS ARCHITECTURE: v4\n"
                                     "CPU PROCESSOR: v5\n"
                                     "CPU VENDOR: v6\n"
                                     "CPU CORE COUNT: v7\n"
                                     "CPU PROCESSOR COUNT: v8\n"
                                     "RANDOM-ACCESS MEMORY TOTAL: v9\n"
                                     "RANDOM-ACCESS MEMORY USED: v10\n"
                                     "RANDOM-ACCESS MEMORY FREE: v11\n"
                                     "SWAP MEMORY TOTAL: v12\n"
                                     "SWAP MEMORY USED: v13\n"
                                     "SWAP MEMORY FREE: v14\n"
                                     "GPU MANUFACTURER: v15\n"
                                     "GPU RENDERER: v16\n"
                                     "GPU MEMORY: v17\n");
}

TEST(FormatReport, LeavesOutMissingFactsAndKeepsEmptyOnes) {
    struct report_case {
        const char* name;
        std::vector<std::pair<std::size_t, std::string>> set;
        std::string expected;
    };
    // A row is dropped only when its whole value is "(null)". The swap rows have one more rule: a
    // total of exactly "0 B" hides all three, even when free says "1 GB". A missing total does not
    // trigger it, nor does "0 b".
    const report_case cases[] = {
        {"all missing", {}, ""},
        {"one fact", {{0, "host"}}, "OS DEVICE NAME: host\n"},
        {"empty value keeps its line", {{3, ""}}, "OS KERNEL RELEASE: \n"},
        {"null inside a value is a value",
         {{1, "(null) (null)"}},
         "OS PRODUCT NAME: (null) (null)\n"},
        {"near-null is a value", {{2, "(null "}}, "OS KERNEL NAME: (null \n"},
        {"no swap hides all three swap lines",
         {{swap_total_row, "0 B"}, {swap_used_row, "0 B"}, {swap_free_row, "1 GB"}},
         ""},
        {"swap total missing hides only its line",
         {{swap_used_row, "1 GB"}, {swap_free_row, "3 GB"}},
         "SWAP MEMORY USED: 1 GB\nSWAP MEMORY FREE: 3 GB\n"},
        {"swap present",
         {{swap_total_row, "4 GB"}, {swap_used_row, "0 B"}},
         "SWAP MEMORY TOTAL: 4 GB\nSWAP MEMORY USED: 0 B\n"},
        {"zero outside the swap rows is shown",
         {{10, "0 B"}, {17, "0 B"}},
         "RANDOM-ACCESS MEMORY USED: 0 B\nGPU MEMORY: 0 B\n"},
        {"a swap total of 0 in another spelling is shown",
         {{swap_total_row, "0 b"}},
         "SWAP MEMORY TOTAL: 0 b\n"},
    };
    for (const auto& c : cases) {
        values_t values = all("(null)");
        for (const auto& [row, value] : c.set) {
            values[row] = value;
        }
        EXPECT_EQ(format_report(values), c.expected) << c.name;
    }
}

TEST(FormatReport, CopiesValuesByteForByte) {
    values_t values = all("(null)");
    // Outer blanks, a tab, quotes, shell characters, a carriage return and a two-byte UTF-8 letter
    // must come through without trimming or escaping.
    values[0] = std::string(" a\tb\"$`\\\r\xc3\xa9 ");
    EXPECT_EQ(format_report(values), "OS DEVICE NAME: " + values[0] + "\n");
}

// A size text such as "1023 B" or "23.45 GB".
bool is_size_text(const std::string& text) {
    std::istringstream in(text);
    double number = -1;
    std::string unit, rest;
    in >> number >> unit;
    const std::string units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    // Needs a number, a known unit and nothing after it. For "(null)" the number cannot be read,
    // so the unit stays empty and matches nothing; "-2 B" fails on its sign.
    return number >= 0 && !(in >> rest) &&
           std::find(std::begin(units), std::end(units), unit) != std::end(units);
}

bool is_size_line(const std::string& line) {
    const auto colon = line.find(": ");
    return colon != std::string::npos && is_size_text(line.substr(colon + 2));
}

// The rows whose values the probes cache, as opposed to the live memory rows.
bool is_live_row(const std::string& line) {
    // True for rows that may differ between two reports. Searching backwards from position 0 can
    // match only at the start of the line, which makes it a prefix test. The memory total is not
    // listed because it is cached.
    return line.rfind("RANDOM-ACCESS MEMORY USED", 0) == 0 ||
           line.rfind("RANDOM-ACCESS MEMORY FREE", 0) == 0 || line.rfind("SWAP MEMORY", 0) == 0;
}

// The fake renderer answers for an NVIDIA device, 10de:0008, whose name the
// database lists only under its vendor: the manufacturer must be looked up first.
TEST(ComposeReport, NamesTheRendererFromTheManufacturersDevices) {
    test::in_fresh_process([] {
        const std::string report = compose_report();
        // Searched as one block, so the three lines must also be adjacent and in this order.
        EXPECT_NE(report.find("GPU MANUFACTURER: NVIDIA Corporation\n"
                              "GPU RENDERER: NV1 [STG2000X-B Series]\n"
                              "GPU MEMORY: 1 GB\n"),
                  std::string::npos)
            << report;
    });
}

TEST(ComposeReport, TwoThreadsFromAColdStartAgree) {
    test::in_fresh_process([] {
        // Holds both threads until each has arrived, so that their first probe calls overlap while
        // the caches are still empty.
        std::latch start(2);
        std::string reports[2];
        auto compose = [&](int i) {
            start.arrive_and_wait();
            reports[i] = compose_report();
        };
        // Each thread writes its own element of reports, so no lock is needed; the join must come
        // before either is read.
        std::thread other(compose, 1);
        compose(0);
        other.join();

        std::istringstream a(reports[0]), b(reports[1]);
        std::string line_a, line_b;
        int lines = 0;
        while (std::getline(a, line_a)) {
            // A failed assertion leaves the lambda at once, so a shorter second report is not
            // compared any further.
            ASSERT_TRUE(std::getline(b, line_b));
            ++lines;
            if (is_live_row(line_a)) {
                EXPECT_TRUE(is_size_line(line_a)) << line_a;
                EXPECT_TRUE(is_size_line(line_b)) << line_b;
            } else {
                EXPECT_EQ(line_a, line_b);
            }
        }
        // The second report must not have extra lines either.
        EXPECT_FALSE(std::getline(b, line_b));
        // Guards against two reports that agree because both are nearly empty. Of 18 rows, 15
        // remain on a machine without swap, so 12 allows three more missing facts.
        EXPECT_GE(lines, 12);
    });
}

} // namespace
} // namespace about
