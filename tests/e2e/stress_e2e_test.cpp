// Many runs with dialogs of every lifetime and readers of every kind.
#include "tool_run.h"

#include <memory>
#include <random>

namespace about::test {
namespace {

// Dialog steps for about `lifetime` seconds: reading, peeking, idling.
std::string random_steps(std::mt19937& random, double lifetime) {
    std::string steps;
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> pause(0.0, 0.4);
    const int reader = kind(random); // 0: never reads
    double left = lifetime;
    while (left > 0) {
        // Reader 0 takes step 3 at once, so its dialog sleeps through its whole lifetime and never
        // opens the pipe.
        const int step = reader == 0 ? 3 : kind(random);
        if (step == 0 || step == 1) {
            steps += step == 0 ? "read " : "peek ";
            // A read or peek is charged half a second however long it takes; with 0.3 left, one
            // read gives -0.2 and ends the loop.
            left -= 0.5;
        } else {
            const double seconds = step == 2 ? std::min(left, pause(random)) : left;
            steps += "sleep=" + std::to_string(seconds) + " ";
            left -= seconds;
        }
    }
    return steps;
}

struct run {
    // tool_process can be neither copied nor moved; held by pointer, a run can still move into the
    // vector and shift on erase.
    std::unique_ptr<fake_dialog> dialog;
    std::unique_ptr<tool_process> tool;
    std::string steps;
};

TEST(Stress, AHundredRunsAllEndCleanly) {
    // With a fixed seed, and draws made only as a run begins, the steps of each run do not depend
    // on how the others are timed.
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> lifetime(0.0, 1.5);
    constexpr int runs = 100, at_once = 8;
    using clock_type = std::chrono::steady_clock;

    std::vector<std::pair<run, clock_type::time_point>> active;
    int begun = 0, ended = 0;
    while (ended < runs) {
        while (begun < runs && static_cast<int>(active.size()) < at_once) {
            run next;
            next.dialog = std::make_unique<fake_dialog>();
            next.steps = random_steps(random, lifetime(random));
            next.tool = std::make_unique<tool_process>(with_dialog(*next.dialog, next.steps));
            active.emplace_back(std::move(next), clock_type::now());
            ++begun;
        }
        for (auto it = active.begin(); it != active.end();) {
            auto& [current, since] = *it;
            const bool late = clock_type::now() - since > 5s;
            if (!current.tool->poll() && !late) {
                ++it;
                continue;
            }
            SCOPED_TRACE("steps: " + current.steps);
            EXPECT_FALSE(late) << "the tool did not end within 5 s";
            // poll has already reaped this tool, so the wait in expect_clean_end returns at once.
            // A late one still running is killed by its destructor on erase.
            if (!late) {
                expect_clean_end(*current.tool);
            }
            it = active.erase(it);
            ++ended;
        }
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace
} // namespace about::test
