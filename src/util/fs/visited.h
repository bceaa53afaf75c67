// Internal to the file-system library (not installed): the directories one
// walk has entered, by device and file number, so that symbolic links that
// lead back into a tree, or into a part already walked, are not followed again.
#pragma once

#include <set>
#include <sys/stat.h>
#include <utility>

namespace about::fs_detail {

using visited_directories = std::set<std::pair<dev_t, ino_t>>;

// True the first time the directory with this status is met in the walk.
inline bool enter_once(visited_directories& visited, const struct stat& status) {
    return visited.emplace(status.st_dev, status.st_ino).second;
}

} // namespace about::fs_detail
