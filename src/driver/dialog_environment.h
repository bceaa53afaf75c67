// The environment the dialog program inherits: its look, and where to find it.
#pragma once

#include <string>

namespace about {

// Gives each unset IMGUI_ look variable of the dialog its default text. A
// variable that is set, also to the empty text, keeps its value.
void apply_dialog_defaults();

// Appends the tool's own directory to PATH, so that a dialog program installed
// beside the tool is found after every entry the user chose. An unset or empty
// PATH stands for the system's standard search path (system_search_path).
void extend_search_path();

// The search path that finds the standard utilities (confstr _CS_PATH, such as
// "/bin:/usr/bin"); empty when the system names none.
std::string system_search_path();

// PATH with the directory appended (its trailing "/" removed, "/" kept for the
// root). An empty PATH becomes the directory alone. An empty directory, or one
// with a colon, leaves PATH as it is: an empty entry would mean the current
// directory, and a colon would split the directory into two entries.
std::string extended_search_path(const std::string& path, const std::string& directory);

} // namespace about
