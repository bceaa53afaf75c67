// The OpenGL libraries, loaded when the first graphics attempt needs them.
#pragma once

#include <thread>

namespace about {

// Loads libGL, Mesa's GLX library and its DRI driver (~50 ms, most of it the
// driver and LLVM) on a short-lived thread while the object lives, so that the
// load overlaps SDL's start-up; SDL's own load of them then finds them loaded.
// The destructor waits for the thread. Create it while no other thread loads
// libraries (thread creation waits for the loader's lock) and while nothing
// writes the environment until it is gone (the libraries read it as they load).
class gl_library_loader {
  public:
    gl_library_loader();
    ~gl_library_loader();
    gl_library_loader(const gl_library_loader&) = delete;
    gl_library_loader& operator=(const gl_library_loader&) = delete;

  private:
    std::thread thread_;
};

// An OpenGL entry point by name (glXGetProcAddressARB); null when libGL or
// the entry point is missing.
void* gl_entry_point(const char* name);

} // namespace about
