// The parse behind pci_id_name, over any database text and any tables, for
// the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace about {

struct pci_id_tables {
    std::unordered_map<std::uint32_t, std::string> vendors;
    // Keyed by the device number alone, whatever vendor listed it.
    std::unordered_map<std::uint32_t, std::string> devices;
    // Carried from one parse into the next.
    std::uint32_t current_vendor = 0;
    std::uint32_t current_device = 0;
    unsigned parses = 0;
};

// The database embedded in the program.
std::string_view pci_ids_text();

// Told, as the parse goes, of each stretch of text that it has read and will
// not read again; never of text it made a copy of.
using pci_ids_read_fn = void (*)(const char* from, const char* to);

// One pass over text for the requested number: every vendor name, and the
// devices of each vendor whose name equals the name stored under requested.
void pci_ids_parse(std::string_view text, std::uint32_t requested, pci_id_tables& tables,
                   pci_ids_read_fn done_with = nullptr);

// pci_id_name over the given text and tables: parses only on a miss.
std::string pci_id_lookup(std::string_view text, pci_id_tables& tables, std::uint32_t number,
                          bool is_device, pci_ids_read_fn done_with = nullptr);

// The tables behind pci_id_name.
const pci_id_tables& pci_id_process_tables();

} // namespace about
