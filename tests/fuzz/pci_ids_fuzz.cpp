// The PCI ID database parse over any text: the first eight bytes give the
// vendor and device numbers to look up, the rest is the database.
#include "probes/graphics/pci_ids_parse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::uint32_t take_number(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t number = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&number, data, n);
    data += n;
    size -= n;
    return number;
}

// Names are the rest of one line: no line feed or carriage return inside.
void check_names(const std::unordered_map<std::uint32_t, std::string>& table) {
    for (const auto& [number, name] : table) {
        if (name.find_first_of("\r\n") != std::string::npos) {
            std::abort();
        }
    }
}

// Vendor names as a plain reading of the format gives them: every line that is
// not empty, not a comment and does not start with a tab, cut at its first
// space, the number read by a stream in hex, the name two characters on. The
// last line of a number wins.
std::unordered_map<std::uint32_t, std::string> reference_vendors(std::string_view text) {
    std::string copy(text);
    std::erase(copy, '\r');
    std::unordered_map<std::uint32_t, std::string> vendors;
    std::istringstream lines(copy);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (line.empty() || line[0] == '#' || line[0] == '\t' || space == std::string::npos) {
            continue;
        }
        std::istringstream in(line.substr(0, space));
        in.imbue(std::locale::classic());
        unsigned int number = 0;
        in >> std::hex >> number;
        vendors[number] = space + 2 <= line.size() ? line.substr(space + 2) : "";
    }
    return vendors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t vendor = take_number(data, size);
    const std::uint32_t device = take_number(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    about::pci_id_tables tables;
    const std::string vendor_name = about::pci_id_lookup(text, tables, vendor, false);
    const std::string device_name = about::pci_id_lookup(text, tables, device, true);
    // A second lookup answers from the tables, without another parse.
    const unsigned parses = tables.parses;
    if (about::pci_id_lookup(text, tables, vendor, false) != vendor_name ||
        about::pci_id_lookup(text, tables, device, true) != device_name ||
        tables.parses != parses) {
        std::abort();
    }
    check_names(tables.vendors);
    check_names(tables.devices);
    for (const auto& [number, name] : reference_vendors(text)) {
        const auto found = tables.vendors.find(number);
        if (found == tables.vendors.end() || found->second != name) {
            std::abort();
        }
    }

    // Any number over the same tables, as the process-wide lookup reuses them.
    about::pci_ids_parse(text, device, tables);
    check_names(tables.vendors);
    check_names(tables.devices);
    return 0;
}
