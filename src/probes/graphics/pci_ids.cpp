#include "probes/graphics/pci_ids.h"

#include "probes/graphics/pci_ids_parse.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <locale>
#include <sstream>

extern "C" const char about_pci_ids_begin[];
extern "C" const char about_pci_ids_end[];

namespace about {
namespace {

pci_id_tables process_tables;

// Reads text as `stream >> std::hex >> value` does. Plain digits that fit are
// read here; anything else (blanks, signs, "0x", overflow, no digits) goes to
// a stream so that the odd line reads exactly the same.
std::uint32_t read_hex(std::string_view text) {
    std::uint32_t plain = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, plain, 16);
    if (error == std::errc() && stop == end) {
        return plain;
    }
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    unsigned int value = 0;
    in >> std::hex >> value;
    return value;
}

// The name starts two characters after the first space.
std::string_view name_after(std::string_view line, std::size_t space) {
    return space + 2 <= line.size() ? line.substr(space + 2) : std::string_view();
}

std::string without_carriage_returns(std::string_view text) {
    std::string copy;
    copy.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(copy),
                 [](char c) { return c != '\r'; });
    return copy;
}

} // namespace

std::string_view pci_ids_text() {
    return {about_pci_ids_begin, static_cast<std::size_t>(about_pci_ids_end - about_pci_ids_begin)};
}

void pci_ids_parse(std::string_view text, std::uint32_t requested, pci_id_tables& tables) {
    ++tables.parses;
    // Room for every vendor of the database without rehashing on the way.
    tables.vendors.reserve(4096);
    std::string copy;
    if (text.find('\r') != std::string_view::npos) {
        copy = without_carriage_returns(text);
        text = copy;
    }
    // The names under the current vendor and under the requested number. Both
    // entries are made at the first line that is neither empty nor a comment;
    // from then on only a vendor line can change whether they are equal.
    const std::string* current = nullptr;
    const std::string* wanted = nullptr;
    bool match = false;

    const char* next = text.data();
    const char* const end = next + text.size();
    while (next < end) {
        const auto* feed = static_cast<const char*>(std::memchr(next, '\n', end - next));
        const char* line_end = feed != nullptr ? feed : end;
        const std::string_view line(next, static_cast<std::size_t>(line_end - next));
        next = feed != nullptr ? feed + 1 : end;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        bool vendor_line = false;
        if (line.front() != '\t') {
            if (const auto space = line.find(' '); space != std::string_view::npos) {
                tables.current_vendor = read_hex(line.substr(0, space));
                std::string& name = tables.vendors[tables.current_vendor];
                name.assign(name_after(line, space));
                current = &name;
                vendor_line = true;
            }
        }
        if (wanted == nullptr) {
            wanted = &tables.vendors[requested];
            current = &tables.vendors[tables.current_vendor];
            match = *current == *wanted;
        } else if (vendor_line) {
            match = *current == *wanted;
        }
        // Device lines: one tab, never two in a row anywhere (subsystem lines).
        if (!match || line.front() != '\t' || line.find("\t\t") != std::string_view::npos) {
            continue;
        }
        if (const auto space = line.find(' '); space != std::string_view::npos) {
            tables.current_device = read_hex(line.substr(1, 4));
            tables.devices[tables.current_device].assign(name_after(line, space));
        }
    }
}

std::string pci_id_lookup(std::string_view text, pci_id_tables& tables, std::uint32_t number,
                          bool is_device) {
    auto& table = is_device ? tables.devices : tables.vendors;
    if (const auto found = table.find(number); found != table.end()) {
        return found->second;
    }
    pci_ids_parse(text, number, tables);
    return table[number];
}

const pci_id_tables& pci_id_process_tables() {
    return process_tables;
}

std::string pci_id_name(std::uint32_t number, bool is_device) {
    return pci_id_lookup(pci_ids_text(), process_tables, number, is_device);
}

} // namespace about
