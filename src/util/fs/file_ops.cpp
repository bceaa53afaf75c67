#include "util/fs/file_ops.h"

#include "util/fs/detail/walk.h"
#include "util/fs/fd_io.h"
#include "util/fs/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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

// Whether an opened object is the one whose status was tested.
bool same_object(const struct stat& opened, const struct stat& tested) {
    return opened.st_dev == tested.st_dev && opened.st_ino == tested.st_ino &&
           (opened.st_mode & S_IFMT) == (tested.st_mode & S_IFMT);
}

// Opens the regular file name in the directory at_fd (AT_FDCWD: name is a
// path) for copying, and only if it is the file whose status was tested: an
// entry swapped meanwhile, for a link or another file, is refused. Links are
// followed only where follow is set (the caller's own source was a link).
// Opening a FIFO would wait for a writer, and opening a device can act on it:
// neither is opened.
int open_tested_file(int at_fd, const char* name, const struct stat& tested, bool follow,
                     struct stat& opened) {
    if (!S_ISREG(tested.st_mode)) {
        return -1;
    }
    const int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    const int fd = ::openat(at_fd, name, flags);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &opened) != 0 || !same_object(opened, tested)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies from where in and out stand to the end of in.
bool copy_to_end(int in, int out, std::vector<char>& buffer) {
    while (true) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        if (!write_whole(out, buffer.data(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
}

// Copies the bytes [from, to) of in to the same place in out. Sets `ended`
// when in ends before `to` (it shrank, or states more than it holds, as
// sysfs files do); `at` is then where it ended.
bool copy_range(int in, int out, off_t from, off_t to, std::vector<char>& buffer, bool& ended,
                off_t& at) {
    ended = false;
    at = from;
    while (at < to) {
        const auto want =
            static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(in, buffer.data(), want, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            ended = true;
            return true;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote =
                ::pwrite(out, buffer.data() + put, static_cast<std::size_t>(got - put), at + put);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return false;
            }
            put += wrote;
        }
        at += got;
    }
    return true;
}

// Whether the file has holes: fewer blocks than its size needs. Files that
// state a size of 0 (procfs) are read whole.
bool has_holes(const struct stat& st) {
    return st.st_size > 0 && static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
}

// Copies a file with holes, runs of data only, so that the copy has its holes
// where the source has them and takes no more room. Where the file system
// cannot tell data from holes, the rest is read whole; what the file holds
// past the length it states is read too, and the copy ends where the source
// ended.
bool copy_with_holes(int in, int out, std::vector<char>& buffer) {
    off_t position = 0;
    while (true) {
        const off_t data = ::lseek(in, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break; // only a hole (or nothing) from here to the stated end
        }
        const off_t hole = data < 0 ? -1 : ::lseek(in, data, SEEK_HOLE);
        if (hole <= data) {
            return ::lseek(in, position, SEEK_SET) == position &&
                   ::lseek(out, position, SEEK_SET) == position && copy_to_end(in, out, buffer);
        }
        bool ended = false;
        if (!copy_range(in, out, data, hole, buffer, ended, position)) {
            return false;
        }
        if (ended) {
            return ::ftruncate(out, position) == 0;
        }
    }
    const off_t end = ::lseek(in, 0, SEEK_END);
    if (end < 0) {
        return false;
    }
    const off_t from = std::max(end, position);
    if (::lseek(in, from, SEEK_SET) != from || ::lseek(out, from, SEEK_SET) != from ||
        !copy_to_end(in, out, buffer)) {
        return false;
    }
    const off_t length = ::lseek(out, 0, SEEK_CUR);
    return length >= 0 && ::ftruncate(out, length) == 0;
}

// Copies the open regular file (status st) to a new file name in the
// directory at_fd, reading the source to its end: kernel files state a size
// (0 in procfs, a page in sysfs) that says nothing of what they hold. Holes
// stay holes, as cp keeps them. An existing target, a dangling link at it
// included, is refused, and a copy that fails part-way is removed. The
// set-user-ID and set-group-ID bits stay only where the copy has the source's
// owner and group, as with cp: a copy of another user's program must not run
// with the copier's rights.
bool copy_open_file(int in, const struct stat& st, int at_fd, const char* name) {
    const int out =
        ::openat(at_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IWUSR);
    if (out < 0) {
        return false;
    }
    std::vector<char> buffer(128 * 1024);
    bool ok = has_holes(st) ? copy_with_holes(in, out, buffer) : copy_to_end(in, out, buffer);
    mode_t mode = st.st_mode & 07777;
    struct stat made {};
    ok = ok && ::fstat(out, &made) == 0;
    if (made.st_uid != st.st_uid || made.st_gid != st.st_gid) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    ok = ok && ::fchmod(out, mode) == 0;
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlinkat(at_fd, name, 0);
    }
    return ok;
}

// Copies the file the caller names to a new file at target. The source may
// be a link to the file; whichever it is when tested, that is what is copied.
bool copy_regular_file(const std::string& source, const std::string& target) {
    struct stat own {};
    struct stat tested {};
    if (::lstat(source.c_str(), &own) != 0 || ::stat(source.c_str(), &tested) != 0) {
        return false;
    }
    struct stat opened {};
    const int in = open_tested_file(AT_FDCWD, source.c_str(), tested, S_ISLNK(own.st_mode), opened);
    if (in < 0) {
        return false;
    }
    const bool ok = copy_open_file(in, opened, AT_FDCWD, target.c_str());
    ::close(in);
    return ok;
}

// The content of the link name in the directory at_fd; false on failure.
bool read_link_at(int at_fd, const char* name, std::string& content) {
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t got = ::readlinkat(at_fd, name, buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            content.assign(buffer.data(), static_cast<std::size_t>(got));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// An entry of a tree being copied, with its own status (links not followed).
struct copied_entry : fs_detail::walk_entry {
    struct stat status {};
};

void read_copied(const fs_detail::walk_directory& directory, std::vector<copied_entry>& out) {
    fs_detail::read_with_status(
        directory, out,
        [](copied_entry& entry, const struct stat& status) { entry.status = status; },
        fs_detail::link_rule::as_entries);
}

// A directory that a copy makes is writable for its owner while the copy
// runs, whatever the source's permissions: a read-only directory is copied
// whole, as cp copies it. Its own mode comes once the whole copy is in.
mode_t filling_mode(mode_t source) {
    return (source & 07777) | S_IRWXU;
}

// The mode a directory made for a copy ends with: the source's permissions as
// mkdir gave them (the file-creation mask applied), without the owner's
// rights that were added only to fill it.
mode_t final_mode(mode_t source, mode_t made) {
    return made & 07777 & (source | ~static_cast<mode_t>(S_IRWXU));
}

// Copies one entry of the directory from_fd into the directory to_fd: a link
// as a link, a file whole, a directory as a new directory (its entries follow
// as the walk meets them; `made` is set), or an existing directory there, or
// a link to one (the walk decides whether it may be followed). Any other
// kind, or anything already at the target but a directory for a directory,
// fails.
bool copy_entry(int from_fd, const copied_entry& entry, int to_fd, bool& made) {
    const char* name = entry.name.c_str();
    const mode_t kind = entry.status.st_mode & S_IFMT;
    made = false;
    if (kind == S_IFLNK) {
        std::string content;
        return read_link_at(from_fd, name, content) &&
               ::symlinkat(content.c_str(), to_fd, name) == 0;
    }
    if (kind == S_IFREG) {
        struct stat opened {};
        const int in = open_tested_file(from_fd, name, entry.status, false, opened);
        if (in < 0) {
            return false;
        }
        const bool ok = copy_open_file(in, opened, to_fd, name);
        ::close(in);
        return ok;
    }
    if (kind == S_IFDIR) {
        if (::mkdirat(to_fd, name, filling_mode(entry.status.st_mode)) == 0) {
            made = true;
            return true;
        }
        struct stat present {};
        return errno == EEXIST && ::fstatat(to_fd, name, &present, 0) == 0 &&
               S_ISDIR(present.st_mode);
    }
    return false;
}

// Whether the open directory is the one with the key or lies below it, found
// by climbing "..". A directory reached through a link may be anywhere.
bool lies_within(int fd, const fs_detail::directory_key& top) {
    int current = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool inside = false;
    while (current >= 0) {
        struct stat here {};
        if (::fstat(current, &here) != 0) {
            inside = true; // unknown: taken as inside, so the copy stops
            break;
        }
        if (fs_detail::key_of(here) == top) {
            inside = true;
            break;
        }
        const int up = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat above {};
        if (up < 0 || ::fstat(up, &above) != 0) {
            inside = true;
            if (up >= 0) {
                ::close(up);
            }
            break;
        }
        ::close(current);
        current = up;
        if (fs_detail::key_of(above) == fs_detail::key_of(here)) {
            break; // the root
        }
    }
    if (current >= 0) {
        ::close(current);
    }
    return inside;
}

// Opens the directory name of the target directory to_fd, for the copy to
// fill; -1 when it may not. A link there to a directory is followed, so that
// a tree merges into a target whose directories are links, as copy() merges
// it, but not where following it would cross from one user to another: in a
// sticky folder that everyone may write to (/tmp), a link owned by neither
// the caller nor the folder's owner is refused, the rule Linux's
// protected_symlinks applies (which may be off, and FreeBSD lacks). `linked`
// says whether a link was followed.
int open_target_directory(int to_fd, const char* name, bool& linked) {
    struct stat own {};
    if (::fstatat(to_fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    linked = S_ISLNK(own.st_mode);
    if (linked) {
        struct stat folder {};
        if (::fstat(to_fd, &folder) != 0) {
            return -1;
        }
        const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        if (shared && own.st_uid != ::geteuid() && own.st_uid != folder.st_uid) {
            return -1;
        }
    }
    return ::openat(to_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (linked ? 0 : O_NOFOLLOW));
}

// The modes that the directories a copy made end with, set only once the
// whole copy is in: until then each keeps its owner's rights, so that it can
// be filled and a copy that stops part-way can be removed. One level per
// directory of the target's line: its own final mode, where it differs from
// the mode it was filled with, and those of its finished subdirectories.
struct pending_modes {
    struct finished {
        std::string name;
        mode_t mode;
        fs_detail::directory_key key;
    };
    struct level {
        std::optional<mode_t> own;
        std::vector<finished> below;
        bool linked = false; // entered through a link at the target
    };
    std::vector<level> levels;
    std::size_t links_on_line = 0; // levels entered through a link

    void enter(std::optional<mode_t> own, bool linked) {
        levels.push_back({own, {}, linked});
        links_on_line += linked ? 1 : 0;
    }
    level leave() {
        level done = std::move(levels.back());
        levels.pop_back();
        links_on_line -= done.linked ? 1 : 0;
        return done;
    }

    // The final mode of a directory the copy made and opened (status made)
    // for the source's directory of mode `source`, where it needs one.
    static std::optional<mode_t> needed(mode_t source, const struct stat& made) {
        const mode_t mode = final_mode(source, made.st_mode);
        return mode == (made.st_mode & 07777) ? std::nullopt : std::optional<mode_t>(mode);
    }

    // Gives the finished subdirectories of a directory (descriptor fd) their
    // modes. Each is opened without following a link and must be the
    // directory made.
    static bool apply(int fd, const std::vector<finished>& below) {
        bool ok = true;
        for (const auto& done : below) {
            const int sub =
                ::openat(fd, done.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat status {};
            ok = ok && sub >= 0 && ::fstat(sub, &status) == 0 &&
                 fs_detail::key_of(status) == done.key && ::fchmod(sub, done.mode) == 0;
            if (sub >= 0) {
                ::close(sub);
            }
        }
        return ok;
    }
};

// Copies what is at source to target as copy() with the options recursive
// and copy_symlinks does: links as links, directories with their contents
// into a target directory that is created (with the source's permissions)
// when missing, other kinds refused; the first entry that fails ends it. The
// tree is walked through descriptors and every entry is opened as the kind it
// was found to be, never through a link: an entry swapped for a link during
// the copy is copied as that link, or fails the copy, and nothing is read
// through it. The target's directories are opened the same way, but a link
// already there to a directory is followed (open_target_directory), unless it
// leads into the source. Directories the copy makes get their modes once the
// whole copy is in; those of a copy that stops part-way keep their owner's
// rights.
bool copy_tree(const std::string& source, const std::string& target) {
    struct stat own {};
    if (::lstat(source.c_str(), &own) != 0) {
        return false;
    }
    if (S_ISLNK(own.st_mode)) {
        std::error_code ec;
        stdfs::copy_symlink(source, target, ec);
        return !ec;
    }
    if (!S_ISDIR(own.st_mode)) {
        return false;
    }
    struct stat present {};
    bool made_top = false;
    if (::stat(target.c_str(), &present) != 0) {
        if (errno != ENOENT || ::mkdir(target.c_str(), filling_mode(own.st_mode)) != 0) {
            return false;
        }
        made_top = true;
    } else if (!S_ISDIR(present.st_mode)) {
        return false;
    }
    const int target_fd = fs_detail::open_directory_path(target);
    if (target_fd < 0 || ::fstat(target_fd, &present) != 0) {
        if (target_fd >= 0) {
            ::close(target_fd);
        }
        return false;
    }
    const fs_detail::directory_key source_key = fs_detail::key_of(own);
    fs_detail::directory_line into;
    into.enter(target_fd, fs_detail::key_of(present));
    pending_modes modes;
    modes.enter(made_top ? pending_modes::needed(own.st_mode, present) : std::nullopt, false);
    // The source's mode of the directory that the last entry made, if it made one.
    bool made_directory = false;
    mode_t made_source_mode = 0;
    bool ok = true;
    fs_detail::visited_directories visited;
    const bool walked = fs_detail::walk_tree<copied_entry>(
        visited, source, source_key, fs_detail::walk_depth::whole_tree, read_copied,
        [&](const copied_entry& entry, int from_fd) {
            bool made = false;
            ok = ok && copy_entry(from_fd, entry, into.current(), made);
            made_directory = made;
            made_source_mode = entry.status.st_mode;
            return ok;
        },
        [&](const std::string& name, int from_fd) {
            if (!ok || from_fd < 0) {
                ok = false;
                return false;
            }
            bool linked = false;
            const int to_fd = open_target_directory(into.current(), name.c_str(), linked);
            struct stat opened {};
            // Below a link, the target may be anywhere, the source included.
            if (to_fd < 0 || ::fstat(to_fd, &opened) != 0 ||
                ((linked || modes.links_on_line > 0) && lies_within(to_fd, source_key))) {
                if (to_fd >= 0) {
                    ::close(to_fd);
                }
                ok = false;
                return false;
            }
            if (linked) {
                if (!into.enter_linked(to_fd, fs_detail::key_of(opened))) {
                    ok = false;
                    return false;
                }
            } else {
                into.enter(to_fd, fs_detail::key_of(opened));
            }
            modes.enter(made_directory && !linked ? pending_modes::needed(made_source_mode, opened)
                                                  : std::nullopt,
                        linked);
            made_directory = false;
            return true;
        },
        [&](const std::string& name, int) {
            pending_modes::level done = modes.leave();
            const fs_detail::directory_key key = into.key();
            ok = ok && pending_modes::apply(into.current(), done.below);
            ok = into.leave() && ok;
            if (ok && done.own) {
                modes.levels.back().below.push_back({name, *done.own, key});
            }
        });
    // The top's subdirectories, then the top itself.
    ok = walked && ok && pending_modes::apply(into.current(), modes.levels.back().below);
    if (ok && modes.levels.back().own) {
        ok = ::fchmod(into.current(), *modes.levels.back().own) == 0;
    }
    return ok;
}

// A directory entry and, for a file, its size (links followed).
struct sized_entry : fs_detail::walk_entry {
    std::int64_t size = 0;
};

void read_sizes(const fs_detail::walk_directory& directory, std::vector<sized_entry>& out) {
    fs_detail::read_with_status(directory, out, [](sized_entry& entry, const struct stat& status) {
        entry.size = entry.directory ? 0 : static_cast<std::int64_t>(status.st_size);
    });
}

void read_own_kinds(const fs_detail::walk_directory& directory,
                    std::vector<fs_detail::walk_entry>& out) {
    fs_detail::read_with_status(
        directory, out, [](fs_detail::walk_entry&, const struct stat&) {},
        fs_detail::link_rule::as_entries);
}

// Removes everything below the directory, which is no link, and then the
// directory itself, as rm -r does: through descriptors, never through a
// link, each directory after what it holds. The first failure ends it.
bool delete_tree(const std::string& normalised, const struct stat& own) {
    bool ok = true;
    fs_detail::visited_directories visited;
    const bool walked = fs_detail::walk_tree<fs_detail::walk_entry>(
        visited, normalised, fs_detail::key_of(own), fs_detail::walk_depth::whole_tree,
        read_own_kinds,
        [&ok](const fs_detail::walk_entry& entry, int fd) {
            ok = ok && (entry.directory || ::unlinkat(fd, entry.name.c_str(), 0) == 0);
            return ok;
        },
        [&ok](const std::string&, int fd) {
            ok = ok && fd >= 0;
            return ok;
        },
        [&ok](const std::string& name, int fd) {
            ok = ok && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0;
        });
    return walked && ok && ::rmdir(normalised.c_str()) == 0;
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
                                      [&sum](const sized_entry& entry, int) {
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
    // A link to a directory goes itself; what it leads to stays.
    struct stat own {};
    if (::lstat(normalised.c_str(), &own) != 0) {
        return false;
    }
    if (S_ISLNK(own.st_mode)) {
        return ::unlink(normalised.c_str()) == 0;
    }
    return delete_tree(normalised, own);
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
