/*
 * Serves every accessor by one route: the accessor names a stamp kind and a calendar field,
 * file_datetime or fd_datetime reads the file status, and field_of breaks the chosen stamp down in
 * local time and returns a single number. The two readers differ in their answer when the status
 * cannot be read. No result is kept, so each call reads the status again.
 */
#include "util/fs/datetime.h"

#include "util/env.h"
#include "util/fs/detail/stamps.h"
#include "util/fs/path.h"

#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace about {
namespace {

using fs_detail::stamp_kind;

// Selects the one number that field_of returns; a new field needs its own case there, or it falls
// through to the seconds.
enum class calendar_field { year, month, day, hour, minute, second };

// Converts the whole time and then picks one field. With TZ set to UTC, 1700000000 is 2023-11-14
// 22:13:20, so year gives 2023, month 11 and second 20.
std::int32_t field_of(std::time_t when, calendar_field field) {
    std::tm local{};
    {
        // tzset() and the conversion read TZ from the environment; tzset()
        // makes a changed TZ count, as the plain localtime() would.
        const auto lock = env_lock();
        ::tzset();
        // localtime_r fills the caller's own structure, so the fields can be read after the lock
        // is gone. It returns null when the year does not fit in tm_year.
        if (::localtime_r(&when, &local) == nullptr) {
            return -1;
        }
    }
    // A year the result cannot hold (tmpfs keeps such times) is no date either.
    if (local.tm_year > std::numeric_limits<std::int32_t>::max() - 1900) {
        return -1;
    }
    switch (field) {
    case calendar_field::year:
        return local.tm_year + 1900;
    case calendar_field::month:
        // tm_mon runs from 0 to 11, while the day of the month below already starts at 1.
        return local.tm_mon + 1;
    case calendar_field::day:
        return local.tm_mday;
    case calendar_field::hour:
        return local.tm_hour;
    case calendar_field::minute:
        return local.tm_min;
    case calendar_field::second:
        // Leaves the switch for the shared return below, which also gives the function a result on
        // every path.
        break;
    }
    return local.tm_sec;
}

std::int32_t file_datetime(const std::string& path, stamp_kind kind, calendar_field field) {
    const std::string normalised = path_normalize(path);
    struct stat status {};
    // An empty normalised path counts as unreadable without asking the system. stat, not lstat, is
    // what makes a symbolic link report its target's times.
    const bool known = !normalised.empty() && ::stat(normalised.c_str(), &status) == 0;
    // Time 0 stands in for an unreadable status and still goes through the local conversion: at
    // five hours behind UTC it reads as 1969-12-31 19:00:00, so the year is 1969.
    return field_of(known ? fs_detail::stamp_of(status, kind) : 0, field);
}

std::int32_t fd_datetime(int fd, stamp_kind kind, calendar_field field) {
    struct stat status {};
    // Returns before field_of, so a closed or invalid descriptor gives -1 and not the epoch that
    // the path family gives.
    if (::fstat(fd, &status) != 0) {
        return -1;
    }
    return field_of(fs_detail::stamp_of(status, kind), field);
}

} // namespace

// Reading a file need not move its access time, as mounts with options such as noatime or relatime
// limit those updates.
std::int32_t file_accessed_year(const std::string& path) {
    return file_datetime(path, stamp_kind::accessed, calendar_field::year);
}
std::int32_t file_accessed_month(const std::string& path) {
    return file_datetime(path, stamp_kind::accessed, calendar_field::month);
}
std::int32_t file_accessed_day(const std::string& path) {
    return file_datetime(path, stamp_kind::accessed, calendar_field::day);
}
std::int32_t file_accessed_hour(const std::string& path) {
    return file_datetime(path, stamp_kind::accessed, calendar_field::hour);
}
std::int32_t file_accessed_minute(const std::string& path) {
    return file_datetime(path, stamp_kind::accessed, calendar_field::minute);
}
std::int32_t file_accessed_second(const std::string& path) {
    return file_datetime(path, stamp_kind::accessed, calendar_field::second);
}

// Fields fetched by separate calls come from separate status reads, so a write between two calls
// can mix parts of two different dates.
std::int32_t file_modified_year(const std::string& path) {
    return file_datetime(path, stamp_kind::modified, calendar_field::year);
}
std::int32_t file_modified_month(const std::string& path) {
    return file_datetime(path, stamp_kind::modified, calendar_field::month);
}
std::int32_t file_modified_day(const std::string& path) {
    return file_datetime(path, stamp_kind::modified, calendar_field::day);
}
std::int32_t file_modified_hour(const std::string& path) {
    return file_datetime(path, stamp_kind::modified, calendar_field::hour);
}
std::int32_t file_modified_minute(const std::string& path) {
    return file_datetime(path, stamp_kind::modified, calendar_field::minute);
}
std::int32_t file_modified_second(const std::string& path) {
    return file_datetime(path, stamp_kind::modified, calendar_field::second);
}

// The status change time also moves when only metadata such as permissions or ownership changes;
// it is not a creation time.
std::int32_t file_changed_year(const std::string& path) {
    return file_datetime(path, stamp_kind::changed, calendar_field::year);
}
std::int32_t file_changed_month(const std::string& path) {
    return file_datetime(path, stamp_kind::changed, calendar_field::month);
}
std::int32_t file_changed_day(const std::string& path) {
    return file_datetime(path, stamp_kind::changed, calendar_field::day);
}
std::int32_t file_changed_hour(const std::string& path) {
    return file_datetime(path, stamp_kind::changed, calendar_field::hour);
}
std::int32_t file_changed_minute(const std::string& path) {
    return file_datetime(path, stamp_kind::changed, calendar_field::minute);
}
std::int32_t file_changed_second(const std::string& path) {
    return file_datetime(path, stamp_kind::changed, calendar_field::second);
}

// The descriptor family involves no path, so it still answers for a file renamed or unlinked after
// it was opened.
std::int32_t fd_accessed_year(int fd) {
    return fd_datetime(fd, stamp_kind::accessed, calendar_field::year);
}
std::int32_t fd_accessed_month(int fd) {
    return fd_datetime(fd, stamp_kind::accessed, calendar_field::month);
}
std::int32_t fd_accessed_day(int fd) {
    return fd_datetime(fd, stamp_kind::accessed, calendar_field::day);
}
std::int32_t fd_accessed_hour(int fd) {
    return fd_datetime(fd, stamp_kind::accessed, calendar_field::hour);
}
std::int32_t fd_accessed_minute(int fd) {
    return fd_datetime(fd, stamp_kind::accessed, calendar_field::minute);
}
std::int32_t fd_accessed_second(int fd) {
    return fd_datetime(fd, stamp_kind::accessed, calendar_field::second);
}

// Writes through the descriptor can move this stamp between calls, since fstat runs afresh for
// each field.
std::int32_t fd_modified_year(int fd) {
    return fd_datetime(fd, stamp_kind::modified, calendar_field::year);
}
std::int32_t fd_modified_month(int fd) {
    return fd_datetime(fd, stamp_kind::modified, calendar_field::month);
}
std::int32_t fd_modified_day(int fd) {
    return fd_datetime(fd, stamp_kind::modified, calendar_field::day);
}
std::int32_t fd_modified_hour(int fd) {
    return fd_datetime(fd, stamp_kind::modified, calendar_field::hour);
}
std::int32_t fd_modified_minute(int fd) {
    return fd_datetime(fd, stamp_kind::modified, calendar_field::minute);
}
std::int32_t fd_modified_second(int fd) {
    return fd_datetime(fd, stamp_kind::modified, calendar_field::second);
}

// As in the path family, this is the status change time, read here from the open file itself.
std::int32_t fd_changed_year(int fd) {
    return fd_datetime(fd, stamp_kind::changed, calendar_field::year);
}
std::int32_t fd_changed_month(int fd) {
    return fd_datetime(fd, stamp_kind::changed, calendar_field::month);
}
std::int32_t fd_changed_day(int fd) {
    return fd_datetime(fd, stamp_kind::changed, calendar_field::day);
}
std::int32_t fd_changed_hour(int fd) {
    return fd_datetime(fd, stamp_kind::changed, calendar_field::hour);
}
std::int32_t fd_changed_minute(int fd) {
    return fd_datetime(fd, stamp_kind::changed, calendar_field::minute);
}
std::int32_t fd_changed_second(int fd) {
    return fd_datetime(fd, stamp_kind::changed, calendar_field::second);
}
} // namespace about
