// Where the running program lies.
#pragma once

#include <string>

namespace about {

// Absolute path of the running program, every link, "." and ".." resolved;
// the empty text on failure. Asks the kernel on every call.
std::string executable_path();

// executable_path() up to and including its last "/" (the whole path when it
// holds none).
std::string executable_directory();

// executable_path() after its last "/" (the whole path when it holds none).
std::string executable_name();

} // namespace about
