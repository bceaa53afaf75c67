#include "util/fs/file_ops.h"

#include "util/fs/detail/walk.h"
#include "util/fs/fd_io.h"
#include "util/fs/path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace about {
namespace {

namespace stdfs = std::filesystem;

// The helpers below take paths that are normalised already, so that a name
// holding "${" is never expanded a second time.

bool stat_of(const std::string& normalised, struct stat& st) {
    return !normalised.empty() && ::stat(normalised.c_str(), &st) == 0;
}

bool exists_normalised(const std::string& normalised) {
    struct stat st;
    return stat_of(normalised, st);
}

bool is_directory_normalised(const std::string& normalised) {
    struct stat st;
    return stat_of(normalised, st) && S_ISDIR(st.st_mode);
}

// Parent of a file or link target: up to and including its last "/".
std::string file_parent(const std::string& normalised) {
    const auto slash = normalised.rfind('/');
    return slash == std::string::npos ? std::string() : normalised.substr(0, slash + 1);
}

// Parent of a directory target: the library's parent path.
std::string directory_parent(const std::string& normalised) {
    const std::string parent = stdfs::path(normalised).parent_path().string();
    return parent.empty() ? normalised : parent;
}

// Creates the directory that will hold a target when it is missing.
bool ensure_directory(const std::string& normalised) {
    if (is_directory_normalised(normalised)) {
        return true;
    }
    std::error_code ec;
    return stdfs::create_directories(normalised, ec) && !ec;
}

bool equivalent_normalised(const std::string& a, const std::string& b) {
    if (!exists_normalised(a) || !exists_normalised(b)) {
        return false;
    }
    std::error_code ec;
    const bool same = stdfs::equivalent(a, b, ec);
    return same && !ec;
}

bool symlink_exists_normalised(const std::string& normalised) {
    struct stat st;
    return exists_normalised(normalised) && ::lstat(normalised.c_str(), &st) == 0 &&
           S_ISLNK(st.st_mode);
}

// Links resolved and "." / ".." removed; empty on failure.
std::string resolved_normalised(const std::string& normalised) {
    std::error_code ec;
    const stdfs::path resolved = stdfs::weakly_canonical(normalised, ec);
    return ec ? std::string() : resolved.string();
}

bool is_root(const std::string& normalised) {
    return normalised.find_first_not_of('/') == std::string::npos;
}

// Climbs from path towards the root; missing trailing components are passed
// over, so a target that does not exist yet is recognised too.
bool contains_normalised(const std::string& directory, const std::string& path) {
    std::string current = path;
    while (!current.empty() && !is_root(current)) {
        if (equivalent_normalised(directory, current)) {
            return true;
        }
        const std::string parent = stdfs::path(current).parent_path().string();
        if (parent == current) {
            break;
        }
        current = parent;
    }
    return false;
}

bool write_whole(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies a regular file to a new file at target, reading the source to its
// end: kernel files state a size (0 in procfs, a page in sysfs) that says
// nothing of what they hold. An existing target, a dangling link at it
// included, is refused, and a copy that fails part-way is removed.
bool copy_regular_file(const std::string& source, const std::string& target) {
    // Opening a FIFO would wait for a writer, and opening a device can act on it.
    struct stat st;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IWUSR);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buffer(128 * 1024);
    bool ok = true;
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = write_whole(out, buffer.data(), static_cast<std::size_t>(got));
    }
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(target.c_str());
    }
    return ok;
}

// Copies what is at source to target as copy() with the options recursive
// and copy_symlinks does: links as links, directories with their contents
// into a target directory that is created (with the source's permissions)
// when missing, other kinds refused; the first entry that fails ends it. The
// files are copied by copy_regular_file(), so that kernel files come whole.
bool copy_tree(const std::string& source, const std::string& target) {
    std::error_code ec;
    const auto kind = stdfs::symlink_status(source, ec);
    if (ec) {
        return false;
    }
    if (stdfs::is_symlink(kind)) {
        stdfs::copy_symlink(source, target, ec);
        return !ec;
    }
    if (stdfs::is_regular_file(kind)) {
        return copy_regular_file(source, target);
    }
    if (!stdfs::is_directory(kind)) {
        return false;
    }
    const auto present = stdfs::status(target, ec);
    if (!stdfs::exists(present)) {
        if (!stdfs::create_directory(target, source, ec) || ec) {
            return false;
        }
    } else if (!stdfs::is_directory(present)) {
        return false;
    }
    stdfs::directory_iterator it(source, ec);
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
        if (!copy_tree(it->path().native(),
                       (stdfs::path(target) / it->path().filename()).native())) {
            return false;
        }
    }
    return !ec;
}

// A directory entry and, for a file, its size (links followed).
struct sized_entry : fs_detail::walk_entry {
    std::int64_t size = 0;
};

void read_sizes(const std::string& directory, std::vector<sized_entry>& out) {
    fs_detail::read_with_status(directory, out, [](sized_entry& entry, const struct stat& status) {
        entry.size = entry.directory ? 0 : static_cast<std::int64_t>(status.st_size);
    });
}

} // namespace

bool symlink_exists(const std::string& path) {
    return symlink_exists_normalised(path_normalize(path));
}

bool directory_create(const std::string& path) {
    const std::string normalised = path_normalize(path);
    if (normalised.empty()) {
        return false;
    }
    std::error_code ec;
    const bool created = stdfs::create_directories(normalised, ec);
    return created && !ec;
}

bool symlink_create(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (from.empty() || to.empty() || !exists_normalised(from)) {
        return false;
    }
    ensure_directory(file_parent(to));
    return ::symlink(from.c_str(), to.c_str()) == 0;
}

bool symlink_copy(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (to.empty() || !symlink_exists_normalised(from)) {
        return false;
    }
    ensure_directory(file_parent(to));
    std::error_code ec;
    stdfs::copy_symlink(from, to, ec);
    return !ec;
}

bool hardlink_create(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (to.empty() || !exists_normalised(from) || is_directory_normalised(from)) {
        return false;
    }
    ensure_directory(file_parent(to));
    return ::link(from.c_str(), to.c_str()) == 0;
}

std::uint64_t hardlink_count(const std::string& path) {
    const std::string normalised = path_normalize(path);
    struct stat st;
    if (!stat_of(normalised, st) || S_ISDIR(st.st_mode)) {
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        // Opening a FIFO would wait for a writer, and opening a device can
        // act on it; the status alone carries the count.
        return static_cast<std::uint64_t>(st.st_nlink);
    }
    const int fd = fd_open_read(normalised);
    if (fd < 0) {
        return 0;
    }
    const std::uint64_t count = fd_hardlink_count(fd);
    fd_close(fd);
    return count;
}

bool paths_equivalent(const std::string& a, const std::string& b) {
    return equivalent_normalised(path_normalize(a), path_normalize(b));
}

std::int64_t file_size(const std::string& path) {
    const std::string normalised = path_normalize(path);
    struct stat st;
    if (!stat_of(normalised, st) || S_ISDIR(st.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool file_delete(const std::string& path) {
    const std::string normalised = path_normalize(path);
    if (!exists_normalised(normalised) || is_directory_normalised(normalised)) {
        return false;
    }
    return std::remove(normalised.c_str()) == 0;
}

bool file_rename(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (to.empty() || !exists_normalised(from) || is_directory_normalised(from)) {
        return false;
    }
    ensure_directory(file_parent(to));
    if (stdfs::path(from) == stdfs::path(to)) {
        return true;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool file_copy(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (to.empty() || !exists_normalised(from) || is_directory_normalised(from)) {
        return false;
    }
    ensure_directory(file_parent(to));
    // Into an existing directory under the source's own name.
    if (is_directory_normalised(to)) {
        const std::string name = from.substr(from.rfind('/') + 1);
        return copy_regular_file(from, to.back() == '/' ? to + name : to + "/" + name);
    }
    return copy_regular_file(from, to);
}

std::int64_t directory_size(const std::string& path) {
    const std::string normalised = path_normalize(path);
    struct stat st;
    if (!stat_of(normalised, st) || !S_ISDIR(st.st_mode)) {
        return 0;
    }
    // Links to directories are followed, but each directory is entered once,
    // so a link back into the tree cannot count it for ever.
    std::int64_t sum = 0;
    fs_detail::visited_directories visited;
    fs_detail::walk_tree<sized_entry>(visited, normalised, fs_detail::key_of(st),
                                      fs_detail::walk_depth::whole_tree, read_sizes,
                                      [&sum](const sized_entry& entry) {
                                          sum += entry.size;
                                          return true;
                                      });
    return sum;
}

bool directory_delete(const std::string& path) {
    // An empty argument would normalise to the working directory, and the
    // root is never meant: both are refused, as rm refuses the root.
    if (path_expand(path.substr(0, path.find('\0'))).empty()) {
        return false;
    }
    const std::string normalised = path_normalize(path);
    if (!is_directory_normalised(normalised) || resolved_normalised(normalised) == "/") {
        return false;
    }
    std::error_code ec;
    const auto removed = stdfs::remove_all(normalised, ec);
    return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

bool directory_contains(const std::string& directory, const std::string& path) {
    const std::string dir = path_normalize(directory);
    const std::string inner = path_normalize(path);
    if (!is_directory_normalised(dir) || inner.empty()) {
        return false;
    }
    return contains_normalised(dir, inner);
}

bool directory_copy(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (to.empty() || !is_directory_normalised(from)) {
        return false;
    }
    // A tree is never copied into itself: neither by the target's own path
    // nor through a link on its way, and everything lies inside the root.
    const std::string resolved_to = resolved_normalised(to);
    if (resolved_normalised(from) == "/" || contains_normalised(from, to) ||
        (!resolved_to.empty() && contains_normalised(from, resolved_to))) {
        return false;
    }
    if (!ensure_directory(directory_parent(to))) {
        return false;
    }
    return copy_tree(from, to);
}

bool directory_rename(const std::string& source, const std::string& target) {
    const std::string from = path_normalize(source);
    const std::string to = path_normalize(target);
    if (to.empty() || !is_directory_normalised(from)) {
        return false;
    }
    // Checked before containment: a directory trivially contains itself, yet
    // a move onto its own path leaves it where the caller wants it.
    if (stdfs::path(from) == stdfs::path(to)) {
        return true;
    }
    if (contains_normalised(from, to) || !ensure_directory(directory_parent(to))) {
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace about
