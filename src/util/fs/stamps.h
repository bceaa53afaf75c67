// Internal to the file-system library (not installed): a status record's time
// stamps by kind, as the listing's time orders and the date-time accessors
// number them: 0 last access, 1 last modification, 2 last status change.
#pragma once

#include <ctime>
#include <sys/stat.h>

namespace about::fs_detail {

inline std::time_t stamp_of(const struct stat& status, int kind) {
    switch (kind) {
    case 0:
        return status.st_atime;
    case 1:
        return status.st_mtime;
    default:
        return status.st_ctime;
    }
}

} // namespace about::fs_detail
