#include "util/fs/datetime.h"

#include "util/env.h"
#include "util/fs/path.h"
#include "util/fs/stamps.h"

#include <ctime>
#include <sys/stat.h>

namespace about {
namespace {

std::int32_t field_of(std::time_t when, int field) {
    std::tm local{};
    {
        // tzset() and the conversion read TZ from the environment; tzset()
        // makes a changed TZ count, as the plain localtime() would.
        const auto lock = env_lock();
        ::tzset();
        if (::localtime_r(&when, &local) == nullptr) {
            return -1;
        }
    }
    switch (field) {
    case 0:
        return local.tm_year + 1900;
    case 1:
        return local.tm_mon + 1;
    case 2:
        return local.tm_mday;
    case 3:
        return local.tm_hour;
    case 4:
        return local.tm_min;
    default:
        return local.tm_sec;
    }
}

std::int32_t file_datetime(const std::string& path, int kind, int field) {
    const std::string normalised = path_normalize(path);
    struct stat status {};
    const bool known = !normalised.empty() && ::stat(normalised.c_str(), &status) == 0;
    return field_of(known ? fs_detail::stamp_of(status, kind) : 0, field);
}

std::int32_t fd_datetime(int fd, int kind, int field) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return -1;
    }
    return field_of(fs_detail::stamp_of(status, kind), field);
}

} // namespace

std::int32_t file_accessed_year(const std::string& path) {
    return file_datetime(path, 0, 0);
}
std::int32_t file_accessed_month(const std::string& path) {
    return file_datetime(path, 0, 1);
}
std::int32_t file_accessed_day(const std::string& path) {
    return file_datetime(path, 0, 2);
}
std::int32_t file_accessed_hour(const std::string& path) {
    return file_datetime(path, 0, 3);
}
std::int32_t file_accessed_minute(const std::string& path) {
    return file_datetime(path, 0, 4);
}
std::int32_t file_accessed_second(const std::string& path) {
    return file_datetime(path, 0, 5);
}

std::int32_t file_modified_year(const std::string& path) {
    return file_datetime(path, 1, 0);
}
std::int32_t file_modified_month(const std::string& path) {
    return file_datetime(path, 1, 1);
}
std::int32_t file_modified_day(const std::string& path) {
    return file_datetime(path, 1, 2);
}
std::int32_t file_modified_hour(const std::string& path) {
    return file_datetime(path, 1, 3);
}
std::int32_t file_modified_minute(const std::string& path) {
    return file_datetime(path, 1, 4);
}
std::int32_t file_modified_second(const std::string& path) {
    return file_datetime(path, 1, 5);
}

std::int32_t file_changed_year(const std::string& path) {
    return file_datetime(path, 2, 0);
}
std::int32_t file_changed_month(const std::string& path) {
    return file_datetime(path, 2, 1);
}
std::int32_t file_changed_day(const std::string& path) {
    return file_datetime(path, 2, 2);
}
std::int32_t file_changed_hour(const std::string& path) {
    return file_datetime(path, 2, 3);
}
std::int32_t file_changed_minute(const std::string& path) {
    return file_datetime(path, 2, 4);
}
std::int32_t file_changed_second(const std::string& path) {
    return file_datetime(path, 2, 5);
}

std::int32_t fd_accessed_year(int fd) {
    return fd_datetime(fd, 0, 0);
}
std::int32_t fd_accessed_month(int fd) {
    return fd_datetime(fd, 0, 1);
}
std::int32_t fd_accessed_day(int fd) {
    return fd_datetime(fd, 0, 2);
}
std::int32_t fd_accessed_hour(int fd) {
    return fd_datetime(fd, 0, 3);
}
std::int32_t fd_accessed_minute(int fd) {
    return fd_datetime(fd, 0, 4);
}
std::int32_t fd_accessed_second(int fd) {
    return fd_datetime(fd, 0, 5);
}

std::int32_t fd_modified_year(int fd) {
    return fd_datetime(fd, 1, 0);
}
std::int32_t fd_modified_month(int fd) {
    return fd_datetime(fd, 1, 1);
}
std::int32_t fd_modified_day(int fd) {
    return fd_datetime(fd, 1, 2);
}
std::int32_t fd_modified_hour(int fd) {
    return fd_datetime(fd, 1, 3);
}
std::int32_t fd_modified_minute(int fd) {
    return fd_datetime(fd, 1, 4);
}
std::int32_t fd_modified_second(int fd) {
    return fd_datetime(fd, 1, 5);
}

std::int32_t fd_changed_year(int fd) {
    return fd_datetime(fd, 2, 0);
}
std::int32_t fd_changed_month(int fd) {
    return fd_datetime(fd, 2, 1);
}
std::int32_t fd_changed_day(int fd) {
    return fd_datetime(fd, 2, 2);
}
std::int32_t fd_changed_hour(int fd) {
    return fd_datetime(fd, 2, 3);
}
std::int32_t fd_changed_minute(int fd) {
    return fd_datetime(fd, 2, 4);
}
std::int32_t fd_changed_second(int fd) {
    return fd_datetime(fd, 2, 5);
}
} // namespace about
