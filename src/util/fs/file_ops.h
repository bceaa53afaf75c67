// Everyday operations on files, directories and links.
//
// Every path is normalised (path_normalize) before use. An operation that
// creates something at a target first creates the directory that will hold
// it, with all missing parents. Sources of the wrong kind are refused before
// anything changes: file operations want an existing non-directory, directory
// operations an existing directory. Failures are false or 0; nothing throws
// or prints.
#pragma once

#include <cstdint>
#include <string>

namespace about {

// True when the path is a symbolic link whose target exists.
bool symlink_exists(const std::string& path);

// Creates the directory and its missing parents; true only when at least one
// directory was created (an existing directory gives false).
bool directory_create(const std::string& path);

// A symbolic link at target holding the absolute, normalised source, which
// must exist.
bool symlink_create(const std::string& source, const std::string& target);

// Copies the link itself (same content) to target; source must be a link
// whose target exists.
bool symlink_copy(const std::string& source, const std::string& target);

// A hard link at target to the existing non-directory source.
bool hardlink_create(const std::string& source, const std::string& target);

// Number of hard links of the file; 0 on failure.
std::uint64_t hardlink_count(const std::string& path);

// True when both paths exist and name the same file.
bool paths_equivalent(const std::string& a, const std::string& b);

// Size of the file in bytes (links followed); 0 on failure.
std::int64_t file_size(const std::string& path);

// Removes the file (a link itself, not its target).
bool file_delete(const std::string& path);

// Moves the file to target, replacing a file there. The same path written
// differently gives true and changes nothing.
bool file_rename(const std::string& source, const std::string& target);

// Copies the file, all it holds whatever size it states (as kernel files
// do); an existing target file is not overwritten (false), an existing
// target directory receives the file under its own name. Only regular files
// are copied, and a copy that fails part-way is removed. A source that is a
// link to a file gives a copy of that file; the file copied is always the one
// the source named when it was tested (a file swapped in meanwhile is
// refused). The copy keeps the set-user-ID and set-group-ID bits only where
// it has the source's owner and group, as cp does.
bool file_copy(const std::string& source, const std::string& target);

// Sum of the sizes of every file below the directory, links to files and
// directories followed; a directory is entered once per call, dangling links
// add nothing. 0 when the path is no directory.
std::int64_t directory_size(const std::string& path);

// Removes the directory and everything below it, links themselves and never
// what they lead to, at any depth. The empty text (or a text that expands to
// nothing) and the root are refused; a link to a directory is removed itself.
bool directory_delete(const std::string& path);

// Copies the tree, links as links and files whole as file_copy() does;
// refused when the target lies inside the source. Files already at the
// target, and FIFOs, devices and sockets in the tree, stop the copy there.
// Nothing is ever read through a link: an entry swapped for a link while the
// copy runs is copied as that link or stops the copy.
bool directory_copy(const std::string& source, const std::string& target);

// True when the path is the directory or lies inside it; the path need not
// exist yet. Nothing is inside "/" by this test.
bool directory_contains(const std::string& directory, const std::string& path);

// Moves the directory to target; refused when the target lies inside it.
bool directory_rename(const std::string& source, const std::string& target);

} // namespace about
