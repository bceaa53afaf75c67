// The folder the running program is in, to find what is installed beside it.
// No SDL, D-Bus or X11 here, so that the system's own branches can be
// compiled on their own.
#pragma once

#include <optional>
#include <string>

namespace about::quillbox {

// The running executable's folder, absolute; nothing when the system cannot
// tell.
std::optional<std::string> own_directory();

} // namespace about::quillbox
