// Directory listings filtered by file-name extension, and one process-wide
// listing that a scan fills and a caller walks with a cursor.
//
// Files are handed out in normalised form, directories in directory form (one
// trailing "/"), in ascending byte order without duplicates unless a listing
// order says otherwise. Nothing throws or prints: a directory that is missing
// or cannot be read gives an empty result.
//
// Extension patterns: "*.txt;*.md" lists names ending in .txt or .md (case
// matters); the empty pattern and "*.*" list every file; a pattern with no
// piece left after spaces and "*" are removed ("*" alone) lists nothing.
// Directories pass every pattern that leaves at least one piece.
//
// Symbolic links to directories are followed, but one call enters every
// directory at most once (by device and file number): a link back into the
// tree lists the link itself and nothing below it. Directories reached only
// through links are entered after the rest of the tree, so a directory's
// contents appear under its real path where the tree holds one. A link whose
// target is missing is left out.
#pragma once

#include "util/text.h" // text_split and text_replace_all, which the patterns use

#include <cstdint>
#include <string>
#include <vector>

namespace about {

// The matching files of the directory, and its subdirectories when
// include_directories is true. Counts every visited entry in the scan
// counter and honours the visit limit (see listing_set_limit()).
std::vector<std::string> list_directory(const std::string& directory, const std::string& pattern,
                                        bool include_directories);

// The same over the whole tree below the directory.
std::vector<std::string> list_directory_recursive(const std::string& directory,
                                                  const std::string& pattern,
                                                  bool include_directories);

// Replaces the listing's entries by a new scan (clearing the listing first
// when the ready flag is set), orders them by the listing order and sets the
// ready flag. Returns the entry at the cursor, or the empty text.
std::string listing_scan(const std::string& directory, const std::string& pattern,
                         bool include_directories, bool recursive);

// Starts the same scan on a detached worker thread and returns at once. Poll
// listing_ready() (and listing_progress()), then walk with listing_next():
// its first call gives the entry at the cursor. Clear the listing first for a
// fresh walk; start a new scan only after the previous one is ready. The
// directory is expanded and normalised in the caller's thread, as the
// environment and the working directory are at the call. Should no thread be
// available, the scan runs in the caller's thread instead.
void listing_scan_async(const std::string& directory, const std::string& pattern,
                        bool include_directories, bool recursive);

// The next entry; the empty text once past the last (and for every call
// after that).
std::string listing_next();

// Number of entries of the listing.
std::uint32_t listing_count();

// The scan counter: 1 after listing_clear(), plus one for every entry visited
// since.
std::uint32_t listing_progress();

// The visit limit: 0 means none; otherwise a scan stops before a visit once
// limit - 1 < scan counter (both as unsigned 32-bit numbers), so a limit L
// allows L - 1 visits after listing_clear().
std::int32_t listing_limit();
void listing_set_limit(std::int32_t limit);

// The order in which a scan leaves its entries:
//   0 byte order, 1 reversed, 2/3 access time oldest/newest first,
//   4/5 modification time, 6/7 status-change time, 8 random, other: as 0.
// Times are whole seconds; entries with equal times keep byte order; an entry
// whose time cannot be read counts as time 0.
std::int32_t listing_order();
void listing_set_order(std::int32_t order);

// The ready flag: true once a scan has finished. Setting it to true while a
// scan runs asks that scan to stop; the call then returns once the scan has
// stored what it collected (filtered and ordered as usual), so the entries
// can be read at once. A scan needs no lock but the listing's own, so the
// caller may hold env_lock() meanwhile.
bool listing_ready();
void listing_set_ready(bool ready);

// Drops the entries, sets the cursor to 0 and the scan counter to 1 and
// clears the ready flag. The order and the visit limit stay.
void listing_clear();

} // namespace about
