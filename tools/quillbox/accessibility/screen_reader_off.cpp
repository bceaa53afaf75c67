// Built with QUILLBOX_ACCESSIBILITY=OFF: no screen reader is ever looked for.
#include "accessibility/screen_reader.h"

namespace about::quillbox {

bool find_screen_reader() {
    return false;
}

bool accessibility_module::start(quillbox_access_action_fn, void*) {
    return false;
}

void accessibility_module::publish(const quillbox_access_snapshot&) {}

} // namespace about::quillbox
