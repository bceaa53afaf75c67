// Calendar fields of a file's time stamps, in local time.
//
// Each accessor gives one field of one time stamp, in whole seconds, broken
// down with the process's time-zone rules (TZ, read again on every call):
//   year in full, month 1-12, day 1-31, hour 0-23, minute 0-59, second 0-60.
// "accessed" is the last access, "modified" the last modification and
// "changed" the last status change. The path accessors follow symbolic links.
//
// Failure values differ between the two families: a path whose status cannot
// be read gives the fields of the epoch (1970-01-01 00:00:00 UTC) in local
// time; a descriptor whose status cannot be read gives -1. A time stamp with
// no calendar date that fits (a year past 2147483647) gives -1 from both.
// Nothing throws or prints; the accessors may be called from several threads.
#pragma once

#include <cstdint>
#include <string>

namespace about {

// By path (normalised first, so relative paths and ${NAME} references work).
std::int32_t file_accessed_year(const std::string& path);
std::int32_t file_accessed_month(const std::string& path);
std::int32_t file_accessed_day(const std::string& path);
std::int32_t file_accessed_hour(const std::string& path);
std::int32_t file_accessed_minute(const std::string& path);
std::int32_t file_accessed_second(const std::string& path);

std::int32_t file_modified_year(const std::string& path);
std::int32_t file_modified_month(const std::string& path);
std::int32_t file_modified_day(const std::string& path);
std::int32_t file_modified_hour(const std::string& path);
std::int32_t file_modified_minute(const std::string& path);
std::int32_t file_modified_second(const std::string& path);

std::int32_t file_changed_year(const std::string& path);
std::int32_t file_changed_month(const std::string& path);
std::int32_t file_changed_day(const std::string& path);
std::int32_t file_changed_hour(const std::string& path);
std::int32_t file_changed_minute(const std::string& path);
std::int32_t file_changed_second(const std::string& path);

// By open descriptor.
std::int32_t fd_accessed_year(int fd);
std::int32_t fd_accessed_month(int fd);
std::int32_t fd_accessed_day(int fd);
std::int32_t fd_accessed_hour(int fd);
std::int32_t fd_accessed_minute(int fd);
std::int32_t fd_accessed_second(int fd);

std::int32_t fd_modified_year(int fd);
std::int32_t fd_modified_month(int fd);
std::int32_t fd_modified_day(int fd);
std::int32_t fd_modified_hour(int fd);
std::int32_t fd_modified_minute(int fd);
std::int32_t fd_modified_second(int fd);

std::int32_t fd_changed_year(int fd);
std::int32_t fd_changed_month(int fd);
std::int32_t fd_changed_day(int fd);
std::int32_t fd_changed_hour(int fd);
std::int32_t fd_changed_minute(int fd);
std::int32_t fd_changed_second(int fd);

} // namespace about
