// The updater when memory runs out: every allocation the updater thread asks
// for fails. A program of its own, as it replaces the global operator new.
#include "live/updater.h"
#include "support/fresh_process.h"
#include "util/env.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> starve_other_threads{false};
pthread_t main_thread;

void* allocate(std::size_t size) {
    if (starve_other_threads.load() && !pthread_equal(pthread_self(), main_thread)) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace about {
namespace {

// An inherited IMGUI_DIALOG_PID is replaced by the tool's own even when the
// updater can allocate nothing: otherwise the dialog would read another
// process's pipe.
TEST(UpdaterOutOfMemory, ExportsItsOwnPidAllTheSame) {
    test::in_fresh_process([] {
        main_thread = pthread_self();
        env_set("IMGUI_DIALOG_PID", "1");
        starve_other_threads = true;
        std::thread updater(updater_loop);
        wait_for_first_pipe();
        const std::string exported = env_get("IMGUI_DIALOG_PID");
        request_updater_stop();
        updater.join();
        starve_other_threads = false;
        EXPECT_EQ(exported, std::to_string(getpid()));
        remove_pipe();
    });
}

} // namespace
} // namespace about
