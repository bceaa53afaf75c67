#include "display/x11_names.h"

#include "core/window_system.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <optional>

namespace about::quillbox {

void write_icccm_title(Display* display, Window window, const std::string& caption) {
    XTextProperty property{};
    // Latin-1 is converted here, whatever the locale Xlib was set up for.
    std::optional<std::string> latin1 = latin1_from_utf8(caption);
    if (latin1) {
        property.value = reinterpret_cast<unsigned char*>(latin1->data());
        property.encoding = XA_STRING;
        property.format = 8;
        property.nitems = latin1->size();
    } else {
        // Xlib's list is of char*, never written through.
        char* list[] = {const_cast<char*>(caption.c_str())};
        // A positive result counts characters with no COMPOUND_TEXT form,
        // written as a default character: still the best title for them.
        if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property) < 0) {
            return;
        }
    }
    XSetWMName(display, window, &property);
    if (!latin1) {
        XFree(property.value);
    }
    // SDL writes it in UTF-8 locales only; newer clients read it first.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()), int(caption.size()));
    XFlush(display);
}

} // namespace about::quillbox
