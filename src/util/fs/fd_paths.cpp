#include "util/fs/fd_paths.h"

#include "util/fs/detail/walk.h"
#include "util/fs/path.h"
#include "util/text.h"

#include <sys/stat.h>
#include <vector>

namespace about {
namespace {

struct search_state {
    struct stat target {};
    bool recursive = false;
    std::size_t link_count = 0; // the search stops once this many names are found
    std::vector<std::string> found;
    fs_detail::visited_directories visited; // over all roots
};

// A directory entry with its status, links followed.
struct candidate : fs_detail::walk_entry {
    struct stat status {};
};

bool complete(const search_state& search) {
    return search.found.size() >= search.link_count;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtime == b.st_mtime;
}

// The entries of one directory; nothing once the search is complete, so no
// further directory is searched.
void read_candidates(const search_state& search, const fs_detail::walk_directory& directory,
                     std::vector<candidate>& out) {
    if (!complete(search)) {
        fs_detail::read_with_status(
            directory, out,
            [](candidate& entry, const struct stat& status) { entry.status = status; });
    }
}

// Matches one entry; false once the file's every name is found, which ends
// the walk of this directory. The walks above, whose entries led here, go on
// matching their remaining entries but search no directory more.
bool match(search_state& search, const candidate& entry) {
    if (entry.directory || !same_file(entry.status, search.target)) {
        return true;
    }
    search.found.push_back(entry.path);
    if (search.found.size() >= entry.status.st_nlink) {
        search.link_count = entry.status.st_nlink;
        return false;
    }
    return true;
}

// One root and, when recursive, its subtree.
void search_root(search_state& search, const std::string& root) {
    const std::string top = path_normalize(root);
    struct stat status {};
    if (top.empty() || ::stat(top.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    fs_detail::walk_tree<candidate>(
        search.visited, top, fs_detail::key_of(status),
        search.recursive ? fs_detail::walk_depth::whole_tree : fs_detail::walk_depth::top_only,
        [&search](const fs_detail::walk_directory& directory, std::vector<candidate>& entries) {
            read_candidates(search, directory, entries);
        },
        [&search](const candidate& entry, int) { return match(search, entry); });
}

} // namespace

std::string fd_find_paths(int fd, const std::string& roots, bool recursive) {
    search_state search;
    if (::fstat(fd, &search.target) != 0 || search.target.st_nlink == 0) {
        return {};
    }
    search.recursive = recursive;
    search.link_count = search.target.st_nlink;
    const auto lines = text_split(roots, '\n');
    if (lines.empty() || !directory_exists(lines.front())) {
        return {};
    }
    search_root(search, lines.front());
    for (std::size_t i = 1; i < lines.size() && !complete(search); ++i) {
        if (!directory_exists(lines[i])) {
            break;
        }
        search_root(search, lines[i]);
    }
    std::string joined;
    for (const auto& path : search.found) {
        if (!joined.empty()) {
            joined.push_back('\n');
        }
        joined += path;
    }
    return joined;
}

} // namespace about
