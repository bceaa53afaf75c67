// Internal to the file-system library (not installed): the scan behind
// list_directory*() and the listing's scans, and the scan counter and visit
// limit that all of them share (listing.h says how both work).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace about::fs_detail {

// The entries list_directory() gives for the directory, or with recursive set
// those of list_directory_recursive(). The directory is normalised already:
// its text is used as it is, never expanded again. Given a stop request, the
// scan visits nothing more once that is set.
std::vector<std::string> scan_listing(const std::string& normalised, const std::string& pattern,
                                      bool include_directories, bool recursive,
                                      const std::atomic<bool>* stop_request);

std::uint32_t scan_counter();
void reset_scan_counter();
std::int32_t visit_limit();
void set_visit_limit(std::int32_t limit);

} // namespace about::fs_detail
