// The hidden context and the renderer probes where there is no X server.
#include "probes/graphics/gpu.h"
#include "probes/graphics/gpu_backend.h"
#include "support/command.h"
#include "support/fresh_process.h"
#include "util/env.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace about {
namespace {

// Everything written to standard output and standard error, by this process
// or by the libraries it calls, while body runs.
template <class Body>
std::string printed_by(Body body) {
    char path[] = "/tmp/about-printed-XXXXXX";
    const int file = mkstemp(path);
    EXPECT_NE(file, -1);
    unlink(path);
    std::fflush(nullptr);
    const int out = dup(1), err = dup(2);
    dup2(file, 1);
    dup2(file, 2);
    body();
    std::fflush(nullptr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    lseek(file, 0, SEEK_SET);
    while ((got = read(file, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(file);
    return text;
}

TEST(RealHiddenContext, FailsQuietlyWithoutADisplayAndStillSetsTheDriver) {
    test::in_fresh_process([] {
        ASSERT_FALSE(env_is_set("DISPLAY"));
        env_set("SDL_VIDEODRIVER", "wayland");
        bool ready[2] = {true, true};
        const std::string printed = printed_by([&] {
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

TEST(RealRendererProbes, AreNullWithoutADisplayAndPrintNothing) {
    test::in_fresh_process([] {
        std::string answers;
        const std::string printed = printed_by([&] {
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
