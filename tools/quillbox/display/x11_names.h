// The window's title as X11 clients of old read it.
#pragma once

#include <X11/Xlib.h>
#include <string>

namespace about::quillbox {

// Writes WM_NAME in the types ICCCM names: STRING where the UTF-8 caption
// fits Latin-1, else COMPOUND_TEXT (as far as the locale's Xlib can convert
// it). In a UTF-8 locale SDL writes it as UTF-8, which ICCCM clients (pagers,
// xdotool's name search) cannot read; in others it writes the UTF-8 bytes as
// STRING, and no _NET_WM_NAME. _NET_WM_NAME gets the caption in UTF-8 here.
// Call it after every title SDL sets. A caption Xlib cannot convert at all
// keeps SDL's WM_NAME.
void write_icccm_title(Display* display, Window window, const std::string& caption);

} // namespace about::quillbox
