// Internal to the file-system library (not installed): the one walk of a
// directory tree that the recursive listing, the search for a descriptor's
// names, the tree size, the delete and the copy share.
//
// The rule: symbolic links to directories are followed where the reader says
// an entry is a directory through a link (read_with_status() with links
// followed; the delete and the copy take links as entries), but the
// directories they lead to are entered after the tree reachable without
// links, and every directory (by device and file number) is entered at most
// once per walk. A link back into the tree is so met as an entry and leads
// nowhere new, and a directory is walked under its real path wherever the
// tree holds one.
//
// Otherwise the walk goes depth first, each directory's subtree right after
// the directory's own entry. Directories are reached through the descriptor
// of the one above (openat), never by their path, and each is opened without
// following a link and checked to be the directory its entry described (by
// device and file number): an entry swapped for a link meanwhile is not
// entered. Each directory is read whole before the walk goes below it, and
// only the descriptors of the deepest few directories stay open; the walk
// climbs back to the others through "..", checked the same way, as rm does.
// So neither the length of a path nor the number of descriptors limits the
// depth; the paths handed out are texts and may be longer than a path the
// system takes at once.
#pragma once

#include "util/fs/detail/visited.h"

#include <cstddef>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace about::fs_detail {

// What the walk needs to know of an entry; callers may add what they need.
struct walk_entry {
    std::string path;       // the walk's top followed by the names below it
    std::string name;       // in its directory, for the *at() calls
    bool directory = false; // links followed where the reader follows them
    bool symlink = false;   // the entry itself is a link
    directory_key key{};    // of directories only
};

// A directory as the walk reads it: its descriptor and its path.
struct walk_directory {
    int fd;
    const std::string& path;
};

// Opens a directory by a path of any length, links followed as a path lookup
// follows them; -1 on failure. The descriptor is closed on exec.
int open_directory_path(const std::string& path);

// Reads the status of paths (links followed) that may be longer than a path
// the system takes at once, as the walk hands them out: those are looked up
// from the directory of the one before where they share it, so that a run in
// byte order costs about one lookup each.
class long_path_status {
  public:
    long_path_status() = default;
    long_path_status(const long_path_status&) = delete;
    long_path_status& operator=(const long_path_status&) = delete;
    ~long_path_status();

    // False where the status cannot be read.
    bool read(const std::string& path, struct stat& status);

  private:
    std::string directory_; // the one fd_ is open on
    int fd_ = -1;
};

// The path of an entry named name in the directory at path (which may be in
// directory form).
inline std::string entry_path(const std::string& directory, const char* name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    path += name;
    return path;
}

// Calls each(name, type) for the entries of the open directory (not "." and
// ".."), type as the directory reports it (DT_UNKNOWN where it does not),
// until each returns false or the entries end; a read error ends them too.
template <class Each>
void read_names(int fd, Each each) {
    // The stream takes a descriptor of its own; the walk keeps fd.
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        return;
    }
    DIR* stream = ::fdopendir(own);
    if (stream == nullptr) {
        ::close(own);
        return;
    }
    while (const dirent* found = ::readdir(stream)) {
        const char* name = found->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        if (!each(name, found->d_type)) {
            break;
        }
    }
    ::closedir(stream);
}

// Whether the entry name of the directory fd is a link, by its reported type
// or, where that is unknown, by its own status.
inline bool is_link_entry(int fd, const char* name, unsigned char type) {
    if (type != DT_UNKNOWN) {
        return type == DT_LNK;
    }
    struct stat own {};
    return ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

// How a reader takes the links of a directory.
enum class link_rule {
    followed,   // an entry is described by what it leads to; a dangling one is left out
    as_entries, // a link is an entry of its own kind: no directory is reached through one
};

// Fills out with the entries of one directory in the order the file system
// gives, each described by its status (links followed, or not, by the rule).
// add(entry, status) sets what the caller keeps beside the walk's part. Names
// from the directory are used as they are, never expanded.
template <class Entry, class Add>
void read_with_status(const walk_directory& directory, std::vector<Entry>& out, Add add,
                      link_rule links = link_rule::followed) {
    const int flags = links == link_rule::followed ? 0 : AT_SYMLINK_NOFOLLOW;
    read_names(directory.fd, [&](const char* name, unsigned char type) {
        struct stat status {};
        if (::fstatat(directory.fd, name, &status, flags) != 0) {
            return true;
        }
        Entry entry;
        entry.path = entry_path(directory.path, name);
        entry.name = name;
        entry.directory = S_ISDIR(status.st_mode);
        entry.symlink = links == link_rule::followed
                            ? entry.directory && is_link_entry(directory.fd, name, type)
                            : S_ISLNK(status.st_mode);
        entry.key = key_of(status);
        add(entry, status);
        out.push_back(std::move(entry));
        return true;
    });
}

// The descriptors of a line of directories, each inside the one before: those
// of the deepest few are held, the others are reached again through ".."
// when the line gets back to them, checked by device and file number.
class directory_line {
  public:
    static constexpr std::size_t held_limit = 16;

    directory_line() = default;
    directory_line(const directory_line&) = delete;
    directory_line& operator=(const directory_line&) = delete;
    ~directory_line() { clear(); }

    bool empty() const { return keys_.empty(); }
    int current() const { return held_.back(); }
    const directory_key& key() const { return keys_.back(); }

    // Takes fd, the descriptor of the directory with the key inside the
    // current one (or the first of the line).
    void enter(int fd, const directory_key& key) {
        keys_.push_back(key);
        held_.push_back(fd);
        if (held_.size() > held_limit) {
            ::close(held_.front());
            held_.pop_front();
        }
    }

    // As enter(), for a directory reached through a symbolic link: its ".."
    // is not the current directory, so the line keeps a descriptor of the
    // current one until it is back there. False (nothing entered, fd closed)
    // when no descriptor is left for that.
    bool enter_linked(int fd, const directory_key& key) {
        const int above = ::fcntl(current(), F_DUPFD_CLOEXEC, 0);
        if (above < 0) {
            ::close(fd);
            return false;
        }
        kept_.emplace_back(keys_.size() - 1, above);
        enter(fd, key);
        return true;
    }

    // Back to the directory before the current one. False when that cannot
    // be reached as the same directory (the tree was moved meanwhile); the
    // line is then empty.
    bool leave() {
        keys_.pop_back();
        const int below = held_.back();
        held_.pop_back();
        if (!kept_.empty() && !keys_.empty() && kept_.back().first == keys_.size() - 1) {
            const int above = kept_.back().second;
            kept_.pop_back();
            ::close(below);
            if (held_.empty()) {
                held_.push_back(above);
            } else {
                ::close(above);
            }
            return true;
        }
        if (keys_.empty() || !held_.empty()) {
            ::close(below);
            return true;
        }
        const int up = ::openat(below, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(below);
        struct stat status {};
        if (up < 0 || ::fstat(up, &status) != 0 || key_of(status) != keys_.back()) {
            if (up >= 0) {
                ::close(up);
            }
            clear();
            return false;
        }
        held_.push_back(up);
        return true;
    }

    void clear() {
        for (const int fd : held_) {
            ::close(fd);
        }
        for (const auto& kept : kept_) {
            ::close(kept.second);
        }
        held_.clear();
        keys_.clear();
        kept_.clear();
    }

  private:
    std::vector<directory_key> keys_; // one a directory of the line
    std::deque<int> held_;            // of the deepest ones, the current last
    // The directories above those entered through a link: their index in
    // keys_ and a descriptor.
    std::vector<std::pair<std::size_t, int>> kept_;
};

// How far below the top a walk goes.
enum class walk_depth { top_only, whole_tree };

// The default hooks of walk_tree(): every directory that could be opened is
// entered, nothing is done on the way back.
struct enter_opened {
    bool operator()(const std::string&, int fd) const { return fd >= 0; }
};
struct nothing_on_return {
    void operator()(const std::string&, int) const {}
};

// Walks from the directory top (whose status gave top_key) unless a walk
// sharing `visited` entered it already. read(directory, entries) fills
// std::vector<Entry> with one directory's entries (a walk_directory) in the
// order to walk them; visit(entry, fd) is called for each in that order, fd
// the descriptor of the entry's directory, and returns false to leave the rest
// of that directory (this entry's subtree included). visit may take the
// entry's texts: the walk has copied what it needs before the call.
//
// Below a top, enter(name, fd) is asked before the walk goes into the
// directory name of the current one, fd its descriptor or -1 where it could
// not be opened as the directory its entry described; false passes it over
// (as does -1 whatever enter says).
// Once its subtree is done, back(name, fd) is called with the descriptor of
// the directory that holds it.
//
// False when the top could not be opened as the directory top_key describes,
// or when the walk could not climb back to a directory (the tree was moved
// meanwhile), which ends the walk there.
template <class Entry, class Read, class Visit, class Enter = enter_opened,
          class Back = nothing_on_return>
bool walk_tree(visited_directories& visited, const std::string& top, const directory_key& top_key,
               walk_depth depth, Read read, Visit visit, Enter enter = {}, Back back = {}) {
    if (!enter_once(visited, top_key)) {
        return true;
    }
    struct level {
        std::vector<Entry> entries;
        std::size_t next = 0;
        std::string name; // in the directory above; empty for a top
    };
    std::vector<level> stack;
    directory_line line;
    const auto open = [&](int fd, const directory_key& key, std::string name,
                          const std::string& path) {
        line.enter(fd, key);
        level opened;
        opened.name = std::move(name);
        read(walk_directory{fd, path}, opened.entries);
        stack.push_back(std::move(opened));
    };
    // A top is opened by its path, links followed, and must be what its key
    // says.
    const auto open_top = [&](const std::string& path, const directory_key& key) {
        const int fd = open_directory_path(path);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || key_of(status) != key) {
            if (fd >= 0) {
                ::close(fd);
            }
            return false;
        }
        open(fd, key, std::string(), path);
        return true;
    };
    const auto leave = [&] {
        std::string name = std::move(stack.back().name);
        stack.pop_back();
        if (!line.leave()) {
            return false;
        }
        if (!stack.empty()) {
            back(name, line.current());
        }
        return true;
    };
    std::deque<std::pair<std::string, directory_key>> linked; // walked once the stack is empty
    if (!open_top(top, top_key)) {
        return false;
    }
    while (true) {
        if (stack.empty()) {
            while (!linked.empty() && !enter_once(visited, linked.front().second)) {
                linked.pop_front();
            }
            if (linked.empty()) {
                return true;
            }
            const auto next = std::move(linked.front());
            linked.pop_front();
            open_top(next.first, next.second);
            continue;
        }
        level& current = stack.back();
        if (current.next == current.entries.size()) {
            if (!leave()) {
                return false;
            }
            continue;
        }
        Entry& entry = current.entries[current.next++];
        const bool below = depth == walk_depth::whole_tree && entry.directory;
        const bool through_link = entry.symlink;
        const directory_key key = entry.key;
        std::string subtree = below ? entry.path : std::string();
        std::string name = below && !through_link ? entry.name : std::string();
        if (!visit(entry, line.current())) {
            if (!leave()) {
                return false;
            }
            continue;
        }
        if (!below) {
            continue;
        }
        if (through_link) {
            linked.emplace_back(std::move(subtree), key);
            continue;
        }
        if (!enter_once(visited, key)) {
            continue;
        }
        int fd =
            ::openat(line.current(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && (::fstat(fd, &status) != 0 || key_of(status) != key)) {
            ::close(fd);
            fd = -1;
        }
        if (!enter(name, fd) || fd < 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        open(fd, key, std::move(name), subtree);
    }
}

} // namespace about::fs_detail
