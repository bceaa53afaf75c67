// Internal to the file-system library (not installed): the directories one
// walk has entered, by device and file number, so that symbolic links that
// lead back into a tree, or into a part already walked, are not followed again.
#pragma once

#include <set>
#include <sys/stat.h>
#include <utility>

namespace about::fs_detail {

using directory_key = std::pair<dev_t, ino_t>;
using visited_directories = std::set<directory_key>;

inline directory_key key_of(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

// True the first time the directory with this key is met in the walk.
inline bool enter_once(visited_directories& visited, const directory_key& key) {
    return visited.insert(key).second;
}

} // namespace about::fs_detail
