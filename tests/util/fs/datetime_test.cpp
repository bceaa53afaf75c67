/*
 * Compares the calendar fields of a file's access, modification and status change times, read by
 * path and by descriptor, with known dates in several time zones. Two tables of function pointers
 * let of_path and of_fd gather the six single-field functions into one array, so a whole date is
 * compared at once. The tests set TZ inside in_fresh_process, because the zone belongs to the
 * whole process.
 */
#include "fs_fixture.h"
#include "support/fresh_process.h"
#include "util/fs/datetime.h"

#include <array>
#include <ctime>
#include <string>
#include <vector>

namespace about {
namespace {

using test::FsTree;
using test::in_fresh_process;
using fields = std::array<std::int32_t, 6>; // year, month, day, hour, minute, second

using by_path = std::int32_t (*)(const std::string&);
using by_fd = std::int32_t (*)(int);

// The rows follow the enum accessed, modified, changed, and the columns follow the order of
// fields. Both are used as plain indexes, so a function moved within a table would be compared
// with the wrong value. The descriptor table below has to keep the same layout.
const std::array<std::array<by_path, 6>, 3> path_rows = {{
    {file_accessed_year, file_accessed_month, file_accessed_day, file_accessed_hour,
     file_accessed_minute, file_accessed_second},
    {file_modified_year, file_modified_month, file_modified_day, file_modified_hour,
     file_modified_minute, file_modified_second},
    {file_changed_year, file_changed_month, file_changed_day, file_changed_hour,
     file_changed_minute, file_changed_second},
}};

const std::array<std::array<by_fd, 6>, 3> fd_rows = {{
    {fd_accessed_year, fd_accessed_month, fd_accessed_day, fd_accessed_hour, fd_accessed_minute,
     fd_accessed_second},
    {fd_modified_year, fd_modified_month, fd_modified_day, fd_modified_hour, fd_modified_minute,
     fd_modified_second},
    {fd_changed_year, fd_changed_month, fd_changed_day, fd_changed_hour, fd_changed_minute,
     fd_changed_second},
}};

fields of_path(int kind, const std::string& path) {
    fields out{};
    for (int f = 0; f < 6; ++f) {
        out[f] = path_rows[kind][f](path);
    }
    return out;
}

fields of_fd(int kind, int fd) {
    fields out{};
    for (int f = 0; f < 6; ++f) {
        out[f] = fd_rows[kind][f](fd);
    }
    return out;
}

enum { accessed = 0, modified = 1, changed = 2 };

class DatetimeTest : public FsTree {
  protected:
    // With the default flags a link is followed and its target gets the times; AT_SYMLINK_NOFOLLOW
    // sets those of the link itself. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void set_times(const std::string& relative, std::time_t access, std::time_t modification,
                   int flags = 0) const {
        const struct timespec times[2] = {{access, 0}, {modification, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at(relative).c_str(), times, flags), 0) << relative;
    }
};

// Each zone's local 2024-02-29 13:05:09 as the modification time; the access
// time is one fixed moment, 1000000000, seen from each zone.
struct Zone {
    // In a POSIX TZ text the offset is what must be added to local time to reach UTC, so
    // "XST-05:30" is ahead of UTC and "EST5" behind it. The same local time therefore comes 19800
    // seconds earlier in the first (1709211909 - 19800 = 1709192109) and 18000 seconds later in
    // the second (1709229909).
    std::string tz;
    std::time_t modification;
    // The epoch field is time 0 seen from the zone, which is still 1969 to the west of UTC:
    // midnight less five hours is 19:00 on 31 December.
    fields access, epoch;
};
const std::vector<Zone> zones = {
    {"UTC", 1709211909, {2001, 9, 9, 1, 46, 40}, {1970, 1, 1, 0, 0, 0}},
    {"XST-05:30", 1709192109, {2001, 9, 9, 7, 16, 40}, {1970, 1, 1, 5, 30, 0}},
    {"EST5", 1709229909, {2001, 9, 8, 20, 46, 40}, {1969, 12, 31, 19, 0, 0}},
};

TEST_F(DatetimeTest, FieldsOfASetTimeInSeveralZones) {
    write_file("f", "x");
    make_symlink("f", "link");
    make_dir("d");
    for (const auto& zone : zones) {
        in_fresh_process([&] {
            ASSERT_TRUE(env_set("TZ", zone.tz));
            set_times("f", 1000000000, zone.modification);
            // The link's own times differ, to show that the target's count.
            set_times("link", 5, 5, AT_SYMLINK_NOFOLLOW);
            const fields leap_day = {2024, 2, 29, 13, 5, 9};
            set_env("ABOUT_T_DIR", root_);
            // The directory is changed so that the relative spelling "../f" names the file.
            go_to("d");
            for (const std::string& path :
                 {at("f"), std::string("../f"), std::string("${ABOUT_T_DIR}/f"), at("link")}) {
                EXPECT_EQ(of_path(modified, path), leap_day) << zone.tz << " " << path;
                EXPECT_EQ(of_path(accessed, path), zone.access) << zone.tz << " " << path;
            }
            const int fd = ::open(at("f").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(of_fd(modified, fd), leap_day) << zone.tz;
            EXPECT_EQ(of_fd(accessed, fd), zone.access) << zone.tz;
            // A status change time cannot be set through utimensat, so there is no fixed date to
            // expect; the two ways of reading it are compared with each other.
            EXPECT_EQ(of_fd(changed, fd), of_path(changed, at("f"))) << zone.tz;
            ::close(fd);

            // Failures: the epoch's local fields by path, -1 by descriptor.
            for (int kind : {accessed, modified, changed}) {
                EXPECT_EQ(of_path(kind, at("missing")), zone.epoch) << zone.tz << " " << kind;
                // The number in fd was closed just above, so it stands for a descriptor that is no
                // longer open.
                EXPECT_EQ(of_fd(kind, fd), (fields{-1, -1, -1, -1, -1, -1}))
                    << zone.tz << " " << kind;
            }
        });
    }
}

TEST_F(DatetimeTest, StatusChangeTime) {
    write_file("f", "x");
    in_fresh_process([&] {
        ASSERT_TRUE(env_set("TZ", "UTC"));
        struct stat status {};
        ASSERT_EQ(::stat(at("f").c_str(), &status), 0);
        std::tm utc{};
        ASSERT_NE(::gmtime_r(&status.st_ctime, &utc), nullptr);
        // The zone is UTC, so gmtime_r gives the expected fields. tm_year counts from 1900 and
        // tm_mon from 0, hence the two additions.
        const fields expected = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                                 utc.tm_hour,        utc.tm_min,     utc.tm_sec};
        EXPECT_EQ(of_path(changed, at("f")), expected);
    });
}

// The file's time stays the same and only TZ changes: 13:05 in UTC is 8:05 five hours to the west.
// A zone read once and kept would give 13 again.
TEST_F(DatetimeTest, ZoneChangesWithinOneProcess) {
    write_file("f", "x");
    set_times("f", 0, 1709211909);
    in_fresh_process([&] {
        ASSERT_TRUE(env_set("TZ", "UTC"));
        EXPECT_EQ(file_modified_hour(at("f")), 13);
        ASSERT_TRUE(env_set("TZ", "EST5"));
        EXPECT_EQ(file_modified_hour(at("f")), 8);
    });
}

// Far-future times that tmpfs keeps: a year that does not fit the result is
// no calendar date, like a time the platform cannot break down at all.
TEST_F(DatetimeTest, YearsPastTheResultRange) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array; it then
    // serves as the path for reading and removing the file.
    char name[] = "/dev/shm/about-fs-time-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        GTEST_SKIP() << "no /dev/shm";
    }
    in_fresh_process([&] {
        ASSERT_TRUE(env_set("TZ", "UTC"));
        // The year alone for the dates that fit: the day the platform gives
        // that far out is its own affair.
        const std::vector<std::pair<std::time_t, std::int32_t>> cases = {
            {67767976233316799, 2147483647}, // in the last year that fits
            {67768036191676799, -1},         // in the year after it
            {67768036191676800, -1},         // past what the platform breaks down
        };
        for (const auto& [when, year] : cases) {
            const struct timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(::futimens(fd, times), 0);
            struct stat status {};
            ASSERT_EQ(::fstat(fd, &status), 0);
            // futimens can succeed although the file system stores another time, so the time is
            // read back first. The skip returns from the lambda alone, not from the test body.
            if (status.st_mtime != when) {
                GTEST_SKIP() << "/dev/shm does not keep " << when;
            }
            const fields by_path = of_path(modified, name);
            const fields by_descriptor = of_fd(modified, fd);
            EXPECT_EQ(by_path[0], year) << when;
            EXPECT_EQ(by_descriptor, by_path) << when;
            // A time that is no calendar date gives -1 by path too, unlike a missing file, which
            // gives the epoch's fields.
            if (year == -1) {
                EXPECT_EQ(by_path, (fields{-1, -1, -1, -1, -1, -1})) << when;
            }
        }
    });
    ::close(fd);
    ::unlink(name);
}

} // namespace
} // namespace about
