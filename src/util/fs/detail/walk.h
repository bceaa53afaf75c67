// Internal to the file-system library (not installed): the one walk of a
// directory tree that the recursive listing, the search for a descriptor's
// names and the tree size share.
//
// The rule: symbolic links to directories are followed, but the directories
// they lead to are entered after the tree reachable without links, and every
// directory (by device and file number) is entered at most once per walk. A
// link back into the tree is so met as an entry and leads nowhere new, and a
// directory is walked under its real path wherever the tree holds one.
//
// Otherwise the walk goes depth first, each directory's subtree right after
// the directory's own entry. Each directory is read whole before the walk goes
// below it, so no directory stays open meanwhile: neither the stack nor the
// number of open descriptors limits the depth.
#pragma once

#include "util/fs/detail/visited.h"

#include <deque>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace about::fs_detail {

// What the walk needs to know of an entry; callers may add what they need.
struct walk_entry {
    std::string path;       // a path the walk may read the directory under
    bool directory = false; // links followed
    bool symlink = false;   // the entry itself is a link
    directory_key key{};    // of directories only
};

// Fills out with the entries of one directory in the order the file system
// gives, each described by its status (links followed); a link whose target
// is missing names nothing and is left out. add(entry, status) sets what the
// caller keeps beside the walk's part. Names from the directory are used as
// they are, never expanded.
template <class Entry, class Add>
void read_with_status(const std::string& directory, std::vector<Entry>& out, Add add) {
    std::error_code ec;
    std::filesystem::directory_iterator it(directory, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        Entry entry;
        entry.path = it->path().native();
        struct stat status {};
        if (::stat(entry.path.c_str(), &status) != 0) {
            continue;
        }
        std::error_code link_ec;
        entry.directory = S_ISDIR(status.st_mode);
        entry.symlink = entry.directory && it->is_symlink(link_ec);
        entry.key = key_of(status);
        add(entry, status);
        out.push_back(std::move(entry));
    }
}

// How far below the top a walk goes.
enum class walk_depth { top_only, whole_tree };

// Walks from the directory top (whose status gave top_key) unless a walk
// sharing `visited` entered it already. read(directory, entries) fills
// std::vector<Entry> with one directory's entries in the order to walk them;
// visit(entry) is called for each in that order and returns false to leave
// the rest of that directory (this entry's subtree included). visit may take
// the entry's texts: the walk has copied what it needs before the call.
template <class Entry, class Read, class Visit>
void walk_tree(visited_directories& visited, const std::string& top, const directory_key& top_key,
               walk_depth depth, Read read, Visit visit) {
    if (!enter_once(visited, top_key)) {
        return;
    }
    struct level {
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    std::vector<level> stack;
    const auto open = [&](const std::string& directory) {
        level opened;
        read(directory, opened.entries);
        stack.push_back(std::move(opened));
    };
    std::deque<std::pair<std::string, directory_key>> linked; // walked once the stack is empty
    open(top);
    while (true) {
        if (stack.empty()) {
            while (!linked.empty() && !enter_once(visited, linked.front().second)) {
                linked.pop_front();
            }
            if (linked.empty()) {
                return;
            }
            const std::string next = std::move(linked.front().first);
            linked.pop_front();
            open(next);
            continue;
        }
        level& current = stack.back();
        if (current.next == current.entries.size()) {
            stack.pop_back();
            continue;
        }
        Entry& entry = current.entries[current.next++];
        const bool below = depth == walk_depth::whole_tree && entry.directory;
        const bool through_link = entry.symlink;
        const directory_key key = entry.key;
        std::string subtree = below ? entry.path : std::string();
        if (!visit(entry)) {
            stack.pop_back();
            continue;
        }
        if (!below) {
            continue;
        }
        if (through_link) {
            linked.emplace_back(std::move(subtree), key);
        } else if (enter_once(visited, key)) {
            open(subtree);
        }
    }
}

} // namespace about::fs_detail
