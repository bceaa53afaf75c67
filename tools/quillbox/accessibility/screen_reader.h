// quillbox and a screen reader: whether one is on, and the accessibility
// module that shows it the dialog.
//
// Nothing here loads GLib or ATK: the module (quillbox-access.so, see
// access_seam.h) is loaded only once find_screen_reader has said yes.
#pragma once

#include "accessibility/access_seam.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace about::quillbox {

// Before SDL_Init, while the program has one thread, and only for a window.
// Asks the session bus (a private connection to the address session_bus_address
// gives; never one that has to be started) whether the accessibility bus runs
// (org.a11y.Bus has an owner; it is not started either) and a screen reader is
// on (org.a11y.Status IsEnabled or ScreenReaderEnabled), and if so for the
// accessibility bus's address, which it puts in AT_SPI_BUS_ADDRESS for the
// bridge: SDL later tells libdbus there is no session bus, and libdbus keeps
// the first session address it is given. True when all of that came to pass.
// Prints nothing.
bool find_screen_reader();

// Where the window keeps a screen reader up to date: the module, loaded and
// started, or nothing (no screen reader, or no module to be had). Calls the
// callback on the module's thread when the screen reader presses a button.
class accessibility_module {
  public:
    accessibility_module() = default;
    accessibility_module(const accessibility_module&) = delete;
    accessibility_module& operator=(const accessibility_module&) = delete;

    // Loads the module from beside the executable and starts it; false when
    // it is not there or would not start (the window goes on as it is).
    bool start(quillbox_access_action_fn on_action, void* context);
    bool started() const { return module_ != nullptr; }
    // Hands the module what the window shows, where it differs from what it
    // was last given.
    void publish(const quillbox_access_snapshot& snapshot);

  private:
    const quillbox_access_module* module_ = nullptr;
    // The last snapshot published, its texts held here.
    std::string caption_, text_, copy_label_;
    std::vector<int> line_tops_;
    std::optional<quillbox_access_snapshot> last_;
};

} // namespace about::quillbox
