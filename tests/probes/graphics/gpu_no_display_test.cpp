// The hidden context and the renderer probes where there is no X server.
#include "probes/graphics/gpu.h"
#include "probes/graphics/gpu_backend.h"
#include "probes/graphics/printed_by.h"
#include "probes/graphics/sdl_loaded.h"
#include "support/command.h"
#include "support/fresh_process.h"
#include "util/env.h"

#include <gtest/gtest.h>
#include <string>

namespace about {
namespace {

TEST(RealHiddenContext, FailsQuietlyWithoutADisplayAndStillSetsTheDriver) {
    test::in_fresh_process([] {
        ASSERT_FALSE(env_is_set("DISPLAY"));
        env_set("SDL_VIDEODRIVER", "wayland");
        bool ready[2] = {true, true};
        const std::string printed = test::printed_by([&] {
            ready[0] = gl_context_ready();
            env_set("SDL_VIDEODRIVER", "dummy");
            ready[1] = gl_context_ready(); // tries again: no window was made
        });
        EXPECT_FALSE(ready[0]);
        EXPECT_FALSE(ready[1]);
        EXPECT_EQ(env_get("SDL_VIDEODRIVER"), "x11");
        EXPECT_EQ(test::command_line("printenv SDL_VIDEODRIVER"), "x11");
        EXPECT_EQ(printed, "");
    });
}

// With the x11 driver forced SDL cannot start without a display, so it is
// not even loaded: its libraries were most of the start-up of such a run.
TEST(RealHiddenContext, WithoutADisplaySdlIsNeverLoaded) {
    for (const bool empty_display : {false, true}) {
        SCOPED_TRACE(empty_display ? "DISPLAY empty" : "DISPLAY unset");
        test::in_fresh_process([empty_display] {
            if (empty_display) {
                env_set("DISPLAY", "");
            }
            ASSERT_FALSE(test::sdl_loaded());
            gpu_preload();
            EXPECT_FALSE(gl_context_ready());
            EXPECT_EQ(gpu_manufacturer() + gpu_renderer() + gpu_memory(true), "(null)(null)(null)");
            EXPECT_FALSE(test::sdl_loaded());
            EXPECT_EQ(env_get("SDL_VIDEODRIVER"), "x11");
        });
    }
}

TEST(RealRendererProbes, AreNullWithoutADisplayAndPrintNothing) {
    test::in_fresh_process([] {
        std::string answers;
        const std::string printed = test::printed_by([&] {
            for (int round = 0; round < 2; ++round) {
                answers += gpu_manufacturer() + gpu_renderer() + gpu_memory(true) + ";";
            }
        });
        EXPECT_EQ(answers, "(null)(null)(null);(null)(null)(null);");
        EXPECT_EQ(printed, "");
    });
}

} // namespace
} // namespace about
