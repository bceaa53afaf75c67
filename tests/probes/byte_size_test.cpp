/*
 * Pins the exact texts that byte counts become, both scaled to a unit and as plain digits. In both
 * functions -1 means no value and gives "(null)", while the other negative inputs tested keep the
 * unit B.
 */
#include "probes/byte_size.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace about {
namespace {

struct size_case {
    long double bytes;
    const char* text;
};

// Long double holds these powers of two exactly, so a row such as MiB - 1 is 1048575 exactly:
// 1023.999 KB, which rounds up to 1024 KB.
constexpr long double KiB = 1024.0L, MiB = KiB * 1024, GiB = MiB * 1024;

TEST(FormatByteSize, GivesTheReportsSizeTexts) {
    const size_case cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1025, "1.01 KB"}, // always rounded up
        {1536, "1.5 KB"},
        {MiB - 1, "1024 KB"}, // the unit is chosen before rounding
        {MiB, "1 MB"},
        {GiB, "1 GB"},
        {1.5L * GiB, "1.5 GB"},
        {16 * GiB, "16 GB"},
        {static_cast<long double>(std::numeric_limits<std::int64_t>::max()), "8 EB"},
        {-5, "-5 B"}, // negative values are not scaled
        {-1024, "-1024 B"},
        {-1, "(null)"},
    };
    for (const auto& c : cases) {
        // The comparison uses the long double; the cast to double serves the failure message
        // alone.
        EXPECT_EQ(format_byte_size(c.bytes), c.text) << "bytes " << static_cast<double>(c.bytes);
    }
}

TEST(FormatByteSize, StopsScalingAtTheLastUnit) {
    // 2^30 times 2^30 is 2^60, so 1024 of these make 2^70, more than a 64-bit integer holds.
    const long double EiB = GiB * GiB;
    EXPECT_EQ(format_byte_size(1024 * EiB), "1024 EB");
    EXPECT_EQ(format_byte_size(2048 * EiB), "2048 EB");
}

TEST(ByteCountText, PlainOrFormatted) {
    // 4294967296 is 4 times 2^30, hence "4 GB" when formatted.
    EXPECT_EQ(byte_count_text(4294967296, false), "4294967296");
    EXPECT_EQ(byte_count_text(4294967296, true), "4 GB");
    EXPECT_EQ(byte_count_text(0, true), "0 B");
    EXPECT_EQ(byte_count_text(0, false), "0");
    EXPECT_EQ(byte_count_text(-1, true), "(null)");
    EXPECT_EQ(byte_count_text(-1, false), "(null)");
}

} // namespace
} // namespace about
