// The cache every fixed fact goes through: fetched once, a failure final, an
// exception a failure like any other.
#include "probes/probe.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace about {
namespace {

struct fill_case {
    const char* name;
    // Answers the first fetch: a text, or throws.
    std::string (*first)();
    std::string expected;
};

std::string out_of_memory() {
    throw std::bad_alloc();
}

TEST(ProbeCache, TheFirstFetchIsFinalWhateverItGives) {
    const fill_case cases[] = {
        {"a text is kept", [] { return std::string("host"); }, "host"},
        {"the empty text is missing for good", [] { return std::string(); }, "(null)"},
        {"a fetch out of memory is missing for good", out_of_memory, "(null)"},
        {"any other exception too", []() -> std::string { throw std::runtime_error("unreadable"); },
         "(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text_probe_cache cache;
        int fetches = 0;
        const auto fetch = [&] {
            ++fetches;
            return fetches == 1 ? c.first() : std::string("asked again");
        };
        EXPECT_EQ(cached_text(cache, fetch), c.expected);
        EXPECT_EQ(cached_text(cache, fetch), c.expected);
        EXPECT_EQ(fetches, 1);
    }
}

TEST(ProbeCache, ACountThatThrowsIsMissingForGood) {
    count_probe_cache cache;
    int fetches = 0;
    const auto fetch = [&]() -> std::int64_t {
        if (++fetches == 1) {
            throw std::bad_alloc();
        }
        return 4;
    };
    EXPECT_EQ(cached_fact(cache, fetch), -1);
    EXPECT_EQ(cached_fact(cache, fetch), -1);
    EXPECT_EQ(fetches, 1);
}

// A fill that asks another cached fact, as the vendor probe asks the brand.
TEST(ProbeCache, AFillMayAskAnotherCachedFact) {
    text_probe_cache inner, outer;
    const auto brand = [&] { return cached_text(inner, [] { return std::string("Brand"); }); };
    EXPECT_EQ(cached_text(outer, [&] { return brand() + " vendor"; }), "Brand vendor");
    EXPECT_EQ(brand(), "Brand");
}

} // namespace
} // namespace about
