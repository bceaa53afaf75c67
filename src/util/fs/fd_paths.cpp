#include "util/fs/fd_paths.h"

#include "util/fs/listing.h"
#include "util/fs/path.h"
#include "util/fs/visited.h"
#include "util/text.h"

#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace about {
namespace {

namespace stdfs = std::filesystem;

struct search_state {
    struct stat target {};
    bool recursive = false;
    std::size_t link_count = 0; // the search stops once this many names are found
    std::vector<std::string> found;
    fs_detail::visited_directories visited;
    std::deque<std::string> linked; // directories reached through a link, searched last
};

bool complete(const search_state& search) {
    return search.found.size() >= search.link_count;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtime == b.st_mtime;
}

// Walks one directory (normalised, entered once) in the order the file system
// gives, going depth first into subdirectories as they are met. Once the
// search is complete, the walks above go on matching their remaining entries
// but enter nothing more.
void search_directory(search_state& search, const std::string& directory) {
    if (complete(search)) {
        return;
    }
    std::error_code ec;
    stdfs::directory_iterator it(directory, ec);
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
        // Names from the directory are used as they are, never expanded.
        const std::string& path = it->path().native();
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            continue; // a dangling link names nothing
        }
        if (!S_ISDIR(status.st_mode)) {
            if (same_file(status, search.target)) {
                search.found.push_back(path);
                if (search.found.size() >= status.st_nlink) {
                    search.link_count = status.st_nlink;
                    search.linked.clear();
                    return;
                }
            }
            continue;
        }
        if (!search.recursive || complete(search)) {
            continue;
        }
        std::error_code link_ec;
        if (it->is_symlink(link_ec)) {
            search.linked.push_back(path);
        } else if (fs_detail::enter_once(search.visited, fs_detail::key_of(status))) {
            search_directory(search, path);
        }
    }
}

// One root and, when recursive, its subtree: first what is reachable without
// links, then the directories that links lead to, if not searched yet.
void search_root(search_state& search, const std::string& root) {
    const std::string top = path_normalize(root);
    struct stat status {};
    if (top.empty() || ::stat(top.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !fs_detail::enter_once(search.visited, fs_detail::key_of(status))) {
        return;
    }
    search_directory(search, top);
    while (!search.linked.empty() && !complete(search)) {
        const std::string next = std::move(search.linked.front());
        search.linked.pop_front();
        if (::stat(next.c_str(), &status) == 0 &&
            fs_detail::enter_once(search.visited, fs_detail::key_of(status))) {
            search_directory(search, next);
        }
    }
    search.linked.clear();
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
