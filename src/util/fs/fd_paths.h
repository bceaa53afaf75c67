// The names under which the file behind an open descriptor can be reached.
#pragma once

#include <string>

namespace about {

// Searches the roots (one directory per line, in order; with recursive set,
// each root's whole subtree before the next root) for entries whose status,
// links followed, shows the descriptor's file: same device, file number, size
// and modification second. Symbolic links to the file count as names, as hard
// links do. The search stops once it has as many names as the file has
// links. A first root that is not a directory gives nothing; a later one ends
// the search there.
//
// Links to directories are followed after the directories reachable without
// links, and every directory is searched at most once per call, so links into
// the tree neither loop nor report a name twice. Dangling links are skipped.
//
// Returns the paths found, in the order found, separated by line feeds (none
// after the last); the empty text when there are none, when the descriptor
// cannot be read, or when the file has no name left. Several calls may run at
// once.
std::string fd_find_paths(int fd, const std::string& roots, bool recursive);

} // namespace about
