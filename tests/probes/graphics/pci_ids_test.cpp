// The PCI ID lookup on small database texts that each show one rule, and on
// the database the program carries.
#include "probes/graphics/pci_ids.h"
#include "probes/graphics/pci_ids_parse.h"
#include "support/fresh_process.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace about {
namespace {

// One lookup and its answer. An empty expected text covers both a number that is not found and a
// vendor line without a name; only the parse count tells the two apart.
struct request {
    std::uint32_t number;
    bool is_device;
    std::string expected;
};

// The requests of a case share their tables, so a row's answer and the parse total depend on the
// rows before it. The count shows whether an answer came from the tables or took another parse.
struct database_case {
    const char* rule;
    std::string text;
    std::vector<request> requests; // in this order, on one set of tables
    unsigned parses;               // after all of them
};

// Names for the is_device argument, so that a row such as {0x0001, device, "Device one"} reads
// without counting booleans.
constexpr bool vendor = false, device = true;

// Must stay above database_cases: that vector copies this string while it is initialized, and
// dynamic initialization within a file runs in order of definition.
const std::string two_vendors = "1234  Vendor A\n"
                                "\t0001  Device one\n"
                                "5678  Vendor B\n"
                                "\t0002  Device of B\n";

// Two rows traced. In the second, the vendor request is parse 1 and collects only 0x0001; device
// 0x0002 misses and costs parse 2; asked again, the kept miss costs nothing, so 2 in all. In the
// class line "C 02  Network controller" the first space is at index 1, so the name starts at index
// 3 and reads "2  Network controller".
const std::vector<database_case> database_cases = {
    {"a vendor request collects the vendor's devices and every vendor name",
     two_vendors,
     {{0x1234, vendor, "Vendor A"}, {0x0001, device, "Device one"}, {0x5678, vendor, "Vendor B"}},
     1},
    {"another vendor's devices are not collected, and the miss is kept",
     two_vendors,
     {{0x1234, vendor, "Vendor A"}, {0x0002, device, ""}, {0x0002, device, ""}},
     2},
    {"an unknown vendor gives the empty text, once parsed",
     two_vendors,
     {{0x7fff, vendor, ""}, {0x7fff, vendor, ""}},
     1},
    {"comment lines and empty lines are skipped",
     "# 1234  Commented out\n\n1234  Vendor A\n",
     {{0x1234, vendor, "Vendor A"}},
     1},
    {"subsystem lines and lines with two tabs in a row never become devices",
     "1234  Vendor A\n"
     "\t\t0001  Looks like a device\n"
     "\t0002  Split\t\tname\n"
     "\t0003  Device three\n",
     {{0x1234, vendor, "Vendor A"},
      {0x0003, device, "Device three"},
      {0x0001, device, ""},
      {0x0002, device, ""}},
     3},
    {"vendors are matched by name: same-named vendors pool their devices, a later one wins",
     "1111  Same Name\n"
     "\t0001  First\n"
     "\t0002  Only under the first\n"
     "2222  Other\n"
     "\t0001  Not this one\n"
     "3333  Same Name\n"
     "\t0001  Second\n",
     {{0x1111, vendor, "Same Name"},
      {0x0001, device, "Second"},
      {0x0002, device, "Only under the first"}},
     1},
    {"devices listed before the requested vendor's line are not collected",
     "1111  Before\n\t0005  Before's device\n2222  Wanted\n\t0006  Wanted's device\n",
     {{0x2222, vendor, "Wanted"}, {0x0006, device, "Wanted's device"}, {0x0005, device, ""}},
     2},
    {"a device request first takes the devices of the vendor with that number",
     "0042  Vendor 42\n\t0042  Device 42 of vendor 42\n1234  Vendor A\n\t0042  Vendor A's 42\n",
     {{0x0042, device, "Device 42 of vendor 42"}},
     1},
    {"in a fresh state, device lines before any vendor line match the empty names",
     "\t0005  Orphan\n1234  Vendor A\n",
     {{0x0005, device, "Orphan"}},
     1},
    {"numbers: either case, stopped by a non-digit, 0 without digits",
     "10DE  Upper case\nabcd  Lower case\n12G4  Junk after digits\nzz  No digits\n",
     {{0x10de, vendor, "Upper case"},
      {0xabcd, vendor, "Lower case"},
      {0x0012, vendor, "Junk after digits"},
      {0x0000, vendor, "No digits"}},
     1},
    {"numbers as a stream reads them: leading blanks, a 0x prefix, overflow",
     "\v12  Blank first\n0x34  Prefixed\n123456789  Too long\n",
     {{0x0012, vendor, "Blank first"},
      {0x0034, vendor, "Prefixed"},
      {0xffffffff, vendor, "Too long"}},
     1},
    {"a device number is read from at most four characters",
     "1234  Vendor A\n\t7  Short\n\t123456  Long\n",
     {{0x1234, vendor, "Vendor A"}, {0x0007, device, "Short"}, {0x1234, device, "Long"}},
     1},
    {"a name starts two characters after the first space; a short line has none",
     "1234 Xname\n5678 \n9abc\n",
     {{0x1234, vendor, "name"}, {0x5678, vendor, ""}, {0x9abc, vendor, ""}},
     2}, // a line without a space is no vendor line: 0x9abc is a miss
    {"class lines read as vendor 0xC, the last one wins, their sub-lines as devices",
     "1234  Vendor A\n"
     "C 03  Display controller\n"
     "\t00  VGA compatible controller\n"
     "\t\t00  VGA controller\n"
     "C 02  Network controller\n",
     {{0x000c, vendor, "2  Network controller"}, {0x0000, device, "VGA compatible controller"}},
     1},
    {"carriage returns are removed wherever they stand",
     "12\r34  Vendor\r A\r\n\t0001  Dev\rice\r\n",
     {{0x1234, vendor, "Vendor A"}, {0x0001, device, "Device"}},
     1},
    {"a last line without a line feed counts",
     "1234  Vendor A\n\t0001  Last",
     {{0x1234, vendor, "Vendor A"}, {0x0001, device, "Last"}},
     1},
};

TEST(PciIdLookup, FollowsEachRuleOnASmallDatabase) {
    for (const auto& c : database_cases) {
        SCOPED_TRACE(c.rule);
        // New for each case but kept across its requests, so names, kept misses and the parse
        // count build up within a case and never leak into the next.
        pci_id_tables tables;
        for (const auto& r : c.requests) {
            EXPECT_EQ(pci_id_lookup(c.text, tables, r.number, r.is_device), r.expected)
                << std::hex << r.number << (r.is_device ? " (device)" : " (vendor)");
        }
        EXPECT_EQ(tables.parses, c.parses);
    }
}

// The answer depends on the tables as well as the text: the same orphan text names device 0x0005
// on new tables and misses on used ones.
TEST(PciIdLookup, CarriesTheParseStateIntoTheNextParse) {
    const std::string orphan = "\t0005  Orphan\n1234  Vendor A\n";
    pci_id_tables fresh;
    // No vendor line has been read when the orphan comes, and 0x0005 has no vendor name either, so
    // two empty names match and the device is collected.
    EXPECT_EQ(pci_id_lookup(orphan, fresh, 0x0005, device), "Orphan");

    // The current vendor is still 0x1234 from the parse before, and its name
    // is not the empty one stored under 0x0005.
    pci_id_tables carried;
    EXPECT_EQ(pci_id_lookup("1234  Vendor A\n", carried, 0x1234, vendor), "Vendor A");
    EXPECT_EQ(pci_id_lookup(orphan, carried, 0x0005, device), "");
    EXPECT_EQ(carried.current_vendor, 0x1234u);
}

// Binary mode and stream buffer iterators keep each byte, blanks and line ends included. A file
// that cannot be opened gives an empty string, which the caller has to check.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PciIdLookup, CarriesTheDatabaseFileByteForByte) {
    const std::string file = file_bytes(ABOUT_PCI_IDS_FILE);
    ASSERT_FALSE(file.empty()) << ABOUT_PCI_IDS_FILE;
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes rather than both whole
    // texts.
    EXPECT_TRUE(pci_ids_text() == file) << "embedded " << pci_ids_text().size() << " bytes, "
                                        << ABOUT_PCI_IDS_FILE << " " << file.size();
}

// The date on the embedded header's "Version:" line, as digits only
// ("20260605"), so that dates compare as numbers.
std::string embedded_version() {
    const std::string_view text = pci_ids_text().substr(0, 4096);
    const std::size_t at = text.find("Version:");
    if (at == std::string_view::npos) {
        return {};
    }
    std::string digits;
    // The 8 is the length of "Version:". The second argument is a length, not an end: with the
    // label at 10 and the line feed at 30, it takes 12 characters from 18 on. Without a line feed
    // the length is huge and substr stops at the end of the header.
    for (const char c : text.substr(at + 8, text.find('\n', at) - at - 8)) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    return digits;
}

TEST(PciIdLookup, ADefaultBuildCarriesTheDatabaseOf2026_06_05OrLater) {
    // The date is only required of the default database; a build that names another file skips the
    // check.
    if (!ABOUT_PCI_IDS_DEFAULT) {
        GTEST_SKIP() << "ABOUT_PCI_IDS names " << ABOUT_PCI_IDS_FILE;
    }
    const std::string version = embedded_version();
    // The comparison below is between strings, which orders dates correctly only when both have
    // eight digits, year first. This also stops the test when no version line was found.
    ASSERT_EQ(version.size(), 8u) << "no version line in " << ABOUT_PCI_IDS_FILE;
    EXPECT_GE(version, "20260605") << ABOUT_PCI_IDS_FILE;
}

TEST(PciIdLookup, NamesTheVendorAndThenItsDeviceWithOneParse) {
    // pci_id_name works on the process-wide tables, so a count of exactly 1 needs a process in
    // which no other test has parsed.
    test::in_fresh_process([] {
        EXPECT_EQ(pci_id_name(0x10de, vendor), "NVIDIA Corporation");
        EXPECT_EQ(pci_id_name(0x0008, device), "NV1 [STG2000X-B Series]");
        EXPECT_EQ(pci_id_process_tables().parses, 1u);
    });
}

TEST(PciIdLookup, AnswersFromTheEmbeddedDatabase) {
    const std::vector<database_case> cases = {
        {"AMD", {}, {{0x1002, vendor, "Advanced Micro Devices, Inc. [AMD/ATI]"}}, 1},
        {"a Red Hat vendor collects the devices of every vendor named Red Hat",
         {},
         {{0x1af4, vendor, "Red Hat, Inc."}, {0x0100, device, "QXL paravirtual graphic card"}},
         1},
        {"unknown vendor", {}, {{0x7fff, vendor, ""}, {0x7fff, vendor, ""}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        pci_id_tables tables;
        for (const auto& r : c.requests) {
            // The text of these cases is left empty and unused; the requests read the embedded
            // database instead.
            EXPECT_EQ(pci_id_lookup(pci_ids_text(), tables, r.number, r.is_device), r.expected);
        }
        EXPECT_EQ(tables.parses, c.parses);
    }
}

TEST(PciIdLookup, ACrLfCopyOfTheDatabaseGivesTheSameTables) {
    std::string crlf;
    for (const char c : pci_ids_text()) {
        // Puts the carriage return before the line feed, so "Vendor A\n" becomes "Vendor A\r\n"
        // and nothing else changes.
        if (c == '\n') {
            crlf.push_back('\r');
        }
        crlf.push_back(c);
    }
    for (const std::uint32_t number : {0x10de, 0x1af4}) {
        pci_id_tables lf, cr_lf;
        pci_ids_parse(pci_ids_text(), number, lf);
        pci_ids_parse(crlf, number, cr_lf);
        EXPECT_EQ(cr_lf.vendors, lf.vendors);
        EXPECT_EQ(cr_lf.devices, lf.devices);
        // at() throws for an absent number, so this also requires the vendor to be listed.
        EXPECT_EQ(cr_lf.vendors.at(number), lf.vendors.at(number));
        // Two empty tables would compare equal above; this makes sure that devices were really
        // collected.
        EXPECT_FALSE(cr_lf.devices.empty());
        for (const auto& [id, name] : cr_lf.vendors) {
            EXPECT_EQ(name.find('\r'), std::string::npos) << std::hex << id;
        }
    }
}

// What the parse says it is done with: the whole text, once, front to back,
// in stretches of whole lines, and the same tables as a parse told nothing.
std::vector<std::string_view> stretches_read;

// Stores views into the text, not copies, so that the test can compare addresses and find gaps or
// overlaps. The range is half open: to is one past the last character read.
void note_read(const char* from, const char* to) {
    stretches_read.emplace_back(from, static_cast<std::size_t>(to - from));
}

TEST(PciIdLookup, TheParseReportsEachStretchOfWholeLinesItHasRead) {
    const std::string_view text = pci_ids_text();
    pci_id_tables told, untold;
    // The vector outlives the test body, so stretches from an earlier run in this process, as with
    // repeated tests, would break the address chain.
    stretches_read.clear();
    pci_ids_parse(text, 0x10de, told, note_read);
    pci_ids_parse(text, 0x10de, untold);
    EXPECT_EQ(told.vendors, untold.vendors);
    EXPECT_EQ(told.devices, untold.devices);
    // A single stretch over the whole text would pass the checks below without showing that the
    // parse reports as it goes.
    ASSERT_GT(stretches_read.size(), 1u);
    const char* expected_start = text.data();
    for (const std::string_view stretch : stretches_read) {
        // Each stretch must begin exactly where the one before ended, which rules out gaps,
        // overlaps and a changed order.
        EXPECT_EQ(stretch.data(), expected_start);
        EXPECT_TRUE(stretch.back() == '\n' || stretch.data() + stretch.size() == text.end());
        expected_start = stretch.data() + stretch.size();
    }
    // The loop alone would accept reports that stop early; this requires the last one to reach the
    // end of the text.
    EXPECT_EQ(expected_start, text.data() + text.size());
}

} // namespace
} // namespace about
