// Internal to the file-system library (not installed): a status record's time
// stamps by kind, for the listing's time orders and the date-time accessors.
#pragma once

#include <ctime>
#include <sys/stat.h>

namespace about::fs_detail {

enum class stamp_kind {
    accessed, // last access
    modified, // last modification
    changed,  // last status change
};

inline std::time_t stamp_of(const struct stat& status, stamp_kind kind) {
    switch (kind) {
    case stamp_kind::accessed:
        return status.st_atime;
    case stamp_kind::modified:
        return status.st_mtime;
    case stamp_kind::changed:
        break;
    }
    return status.st_ctime;
}

} // namespace about::fs_detail
