// The PCI ID database parse over any text: the first eight bytes give the
// vendor and device numbers to look up, the rest is the database.
#include "probes/graphics/pci_ids_parse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

    // Any number over the same tables, as the process-wide lookup reuses them.
    about::pci_ids_parse(text, device, tables);
    check_names(tables.vendors);
    check_names(tables.devices);
    return 0;
}
