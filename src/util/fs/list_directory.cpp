// The directory scan: list_directory(), list_directory_recursive() and the
// scans of the process-wide listing (listing.cpp) all come here.
#include "util/fs/detail/scan.h"
#include "util/fs/detail/walk.h"
#include "util/fs/listing.h"
#include "util/fs/path.h"
#include "util/text.h"

#include <algorithm>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace about {
namespace {

using fs_detail::walk_entry;

// Shared by every scan of the process and read by a caller while a worker
// scans; atomics without destruction, so a worker may go on during exit.
std::atomic<std::uint32_t> counter{1};
std::atomic<std::int32_t> limit{0};

// Whether the next directory entry may be visited. Only the listing's scans
// pass a stop request: its ready flag stays set after a finished scan, and a
// plain list_directory() call must not come back empty because of it.
bool may_visit(const std::atomic<bool>* stop_request) {
    if (stop_request != nullptr && stop_request->load(std::memory_order_acquire)) {
        return false;
    }
    const auto allowed = static_cast<std::uint32_t>(limit.load(std::memory_order_relaxed));
    return !(allowed - 1u < counter.load(std::memory_order_relaxed));
}

void count_visit() {
    counter.fetch_add(1, std::memory_order_release);
}

// Fills out with the entries of one directory, counting each visit; paths of
// directories come in directory form. Entry paths are built from names the
// system handed out, so they are taken as they are: a file called "${HOME}"
// is not expanded. An entry whose target is missing is visited but yields
// nothing.
void scan_directory(const fs_detail::walk_directory& directory,
                    const std::atomic<bool>* stop_request, std::vector<walk_entry>& out) {
    fs_detail::read_names(directory.fd, [&](const char* name, unsigned char type) {
        if (!may_visit(stop_request)) {
            return false;
        }
        count_visit();
        walk_entry found;
        // The kind the directory reports for an entry that is not a link is
        // what a status query would give, so only links, directories (whose
        // device and file number the walk needs) and entries of unknown kind
        // cost a status query.
        found.symlink = fs_detail::is_link_entry(directory.fd, name, type);
        found.name = name;
        found.path = fs_detail::entry_path(directory.path, name);
        if (!found.symlink && type != DT_DIR && type != DT_UNKNOWN) {
            out.push_back(std::move(found));
            return true;
        }
        struct stat status {};
        if (::fstatat(directory.fd, name, &status, 0) == 0) {
            found.directory = S_ISDIR(status.st_mode);
            found.key = fs_detail::key_of(status);
            if (found.directory) {
                found.path.push_back('/');
            }
            out.push_back(std::move(found));
        }
        return true;
    });
}

std::vector<std::string> pattern_pieces(const std::string& pattern) {
    std::string text = pattern.empty() ? std::string("*.*") : pattern;
    text = text_replace_all(text, " ", "");
    text = text_replace_all(text, "*", "");
    return text_split(text, ';');
}

bool matches(const walk_entry& e, const std::vector<std::string>& pieces) {
    const std::string_view text = e.path;
    const auto slash = text.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    const auto dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    for (const auto& piece : pieces) {
        if (piece == "." || piece == extension || e.directory) {
            return true;
        }
    }
    return false;
}

// Keeps the entries that match a piece, in ascending byte order without
// repeats.
void filter_and_sort(std::vector<walk_entry>& entries, const std::vector<std::string>& pieces) {
    std::erase_if(entries, [&](const walk_entry& e) { return !matches(e, pieces); });
    std::sort(entries.begin(), entries.end(),
              [](const walk_entry& a, const walk_entry& b) { return a.path < b.path; });
    const auto repeats =
        std::unique(entries.begin(), entries.end(),
                    [](const walk_entry& a, const walk_entry& b) { return a.path == b.path; });
    entries.erase(repeats, entries.end());
}

} // namespace

namespace fs_detail {

// Each directory is sorted before it is walked, so the walk meets the tree
// that is reachable without links in byte order already.
std::vector<std::string> scan_listing(const std::string& normalised, const std::string& pattern,
                                      bool include_directories, bool recursive,
                                      const std::atomic<bool>* stop_request) {
    struct stat status {};
    if (normalised.empty() || ::stat(normalised.c_str(), &status) != 0 ||
        !S_ISDIR(status.st_mode)) {
        return {};
    }
    const auto pieces = pattern_pieces(pattern);
    std::vector<std::string> collected;
    // After a stop request or at the visit limit no directory is opened any
    // more, but what was collected is still handed out.
    const auto read = [&](const fs_detail::walk_directory& directory,
                          std::vector<walk_entry>& entries) {
        if (may_visit(stop_request)) {
            scan_directory(directory, stop_request, entries);
            filter_and_sort(entries, pieces);
        }
    };
    const auto visit = [&](walk_entry& e, int) {
        if (include_directories || !e.directory) {
            collected.push_back(std::move(e.path));
        }
        return true;
    };
    visited_directories visited;
    walk_tree<walk_entry>(visited, normalised, key_of(status),
                          recursive ? walk_depth::whole_tree : walk_depth::top_only, read, visit);
    if (!std::is_sorted(collected.begin(), collected.end())) {
        std::sort(collected.begin(), collected.end());
    }
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    return collected;
}

std::uint32_t scan_counter() {
    return counter.load(std::memory_order_acquire);
}

void reset_scan_counter() {
    counter.store(1, std::memory_order_release);
}

std::int32_t visit_limit() {
    return limit.load(std::memory_order_relaxed);
}

void set_visit_limit(std::int32_t value) {
    limit.store(value, std::memory_order_relaxed);
}

} // namespace fs_detail

std::vector<std::string> list_directory(const std::string& directory, const std::string& pattern,
                                        bool include_directories) {
    return fs_detail::scan_listing(path_normalize(directory), pattern, include_directories, false,
                                   nullptr);
}

std::vector<std::string> list_directory_recursive(const std::string& directory,
                                                  const std::string& pattern,
                                                  bool include_directories) {
    return fs_detail::scan_listing(path_normalize(directory), pattern, include_directories, true,
                                   nullptr);
}

} // namespace about
