#include "probes/graphics/pci_ids.h"

#include "probes/graphics/pci_ids_parse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <locale>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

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

// The parse goes in stretches of about this many bytes.
constexpr std::size_t release_step = 256 * 1024;

// The embedded database is 1.6 MB that the parse reads once, front to back,
// when the program holds the most memory (every GL library is in by then).
// Its pages are let go behind the parse, so that they never count all at
// once: they are the program file's own, never written, and come back from it
// should a later miss read them again. Only whole pages of the database go.
// A page read brings its neighbours in with it (Linux maps the 64 KB around
// it), some behind it too: each stretch goes from that far before its start.
void let_go_of_pages(const char* from, const char* to) {
    constexpr std::uintptr_t neighbours = 64 * 1024;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto lowest = reinterpret_cast<std::uintptr_t>(about_pci_ids_begin);
    const auto highest = reinterpret_cast<std::uintptr_t>(about_pci_ids_end);
    const auto start = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t first =
        (std::max(start - std::min(start, neighbours), lowest) + page - 1) & ~(page - 1);
    const std::uintptr_t last =
        std::min(reinterpret_cast<std::uintptr_t>(to), highest) & ~(page - 1);
    if (first < last) {
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

} // namespace

std::string_view pci_ids_text() {
    return {about_pci_ids_begin, static_cast<std::size_t>(about_pci_ids_end - about_pci_ids_begin)};
}

namespace {

// Where the parse stands between one stretch of lines and the next: the names
// under the current vendor and under the requested number. Both entries are
// made at the first line that is neither empty nor a comment; from then on
// only a vendor line can change whether they are equal.
struct parse_state {
    const std::string* current = nullptr;
    const std::string* wanted = nullptr;
    bool match = false;
};

void parse_lines(std::string_view text, std::uint32_t requested, pci_id_tables& tables,
                 parse_state& state) {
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
                state.current = &name;
                vendor_line = true;
            }
        }
        if (state.wanted == nullptr) {
            state.wanted = &tables.vendors[requested];
            state.current = &tables.vendors[tables.current_vendor];
            state.match = *state.current == *state.wanted;
        } else if (vendor_line) {
            state.match = *state.current == *state.wanted;
        }
        // Device lines: one tab, never two in a row anywhere (subsystem lines).
        if (!state.match || line.front() != '\t' || line.find("\t\t") != std::string_view::npos) {
            continue;
        }
        if (const auto space = line.find(' '); space != std::string_view::npos) {
            tables.current_device = read_hex(line.substr(1, 4));
            tables.devices[tables.current_device].assign(name_after(line, space));
        }
    }
}

// The end of the stretch of whole lines that starts at from and holds at
// least release_step bytes, or the end of the text.
std::size_t stretch_end(std::string_view text, std::size_t from) {
    if (text.size() - from <= release_step) {
        return text.size();
    }
    const std::size_t feed = text.find('\n', from + release_step - 1);
    return feed == std::string_view::npos ? text.size() : feed + 1;
}

} // namespace

void pci_ids_parse(std::string_view text, std::uint32_t requested, pci_id_tables& tables,
                   pci_ids_read_fn done_with) {
    ++tables.parses;
    // Room for every vendor of the database without rehashing on the way.
    tables.vendors.reserve(4096);
    // Stretch by stretch of whole lines: a stretch with carriage returns is
    // read from a copy without them (a line feed ends a line either way), and
    // each stretch read is reported.
    parse_state state;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t to = stretch_end(text, from);
        const std::string_view stretch = text.substr(from, to - from);
        if (stretch.find('\r') != std::string_view::npos) {
            parse_lines(without_carriage_returns(stretch), requested, tables, state);
        } else {
            parse_lines(stretch, requested, tables, state);
        }
        if (done_with != nullptr) {
            done_with(stretch.data(), stretch.data() + stretch.size());
        }
        from = to;
    }
}

std::string pci_id_lookup(std::string_view text, pci_id_tables& tables, std::uint32_t number,
                          bool is_device, pci_ids_read_fn done_with) {
    auto& table = is_device ? tables.devices : tables.vendors;
    if (const auto found = table.find(number); found != table.end()) {
        return found->second;
    }
    pci_ids_parse(text, number, tables, done_with);
    return table[number];
}

const pci_id_tables& pci_id_process_tables() {
    return process_tables;
}

std::string pci_id_name(std::uint32_t number, bool is_device) {
    return pci_id_lookup(pci_ids_text(), process_tables, number, is_device, let_go_of_pages);
}

} // namespace about
