// Whether a Wayland connection handed down in WAYLAND_SOCKET is there to be
// taken, found out without taking it.
#pragma once

#include <string_view>

namespace about::quillbox {

// Whether `value` (WAYLAND_SOCKET's: a descriptor number in decimal, as
// libwayland reads it) names a descriptor that can be a live compositor's
// connection: a socket of the Unix domain, connected to a peer, with no error
// pending and no hang-up. Nothing is read from it or written to it: the
// connection was handed to this process and can be taken once only. A peer
// that accepts and never answers passes.
bool wayland_socket_live(std::string_view value);

} // namespace about::quillbox
