// Path forms and existence tests: the base of the file-system library.
//
// Every operation of the library that takes a path passes it through
// path_normalize() first, and every directory it hands back is in directory
// form (one trailing "/"). The empty text stands for no path and for failure.
// Nothing here throws or prints.
#pragma once

#include <string>

namespace about {

// The text with every ${NAME} reference of a set variable replaced by its
// value (also an empty one); references inside values are expanded too.
// References of unset variables, "$NAME" and unterminated "${" stay as
// written. A variable that refers to itself, directly or through others, is
// expanded a bounded number of times; past that its reference stays as written.
std::string path_expand(const std::string& text);

// Absolute form of the expanded path: runs of "/" collapsed (a leading "//"
// followed by a name is kept), no trailing "/" except for the root itself.
// "." , ".." and symbolic links are kept. The empty text normalises to the
// working directory; the result is empty when the working directory cannot be
// read.
std::string path_normalize(const std::string& path);

// The normalised path with exactly one trailing "/"; empty when that is empty.
std::string path_directory_form(const std::string& path);

// True when the path exists (links followed) and is not a directory: regular
// files, FIFOs, sockets and devices count.
bool file_exists(const std::string& path);

// True when the path exists (links followed) and is a directory.
bool directory_exists(const std::string& path);

// Directory form for an existing directory, normalised form for an existing
// non-directory, the empty text otherwise (a dangling link included).
std::string path_existing(const std::string& path);

// The path with the links of its existing part resolved and "." / ".."
// removed; in directory form when it names a directory; empty on failure.
std::string path_resolved(const std::string& path);

// The working directory in directory form; empty on failure.
std::string directory_get_current();

// Changes the working directory to the normalised path; true on success.
bool directory_set_current(const std::string& path);

// The first of TMPDIR, TMP, TEMP, TEMPDIR that is set (even to the empty
// text, which then means the working directory), else "/tmp", in directory
// form. Whether it exists is not tested.
std::string directory_get_temporary();

} // namespace about
