// The process-wide listing: a scan fills it, a cursor walks it.
#include "util/fs/listing.h"

#include "util/fs/detail/listing_order.h"
#include "util/fs/detail/scan.h"
#include "util/fs/path.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace about {
namespace {

// The ready flag is polled by the caller while a worker scans; the entries
// are published under the lock before the ready flag is set. The scan
// counter and the visit limit belong to the scan (detail/scan.h).
struct listing_state {
    std::mutex lock; // entries, cursor, first_entry
    std::vector<std::string> entries;
    std::uint32_t cursor = 0;
    bool first_entry = false;

    std::atomic<bool> ready{false};
    std::atomic<std::int32_t> order{0};

    // Scans under way, so that a stop request can wait for the stopped scan
    // to publish what it collected.
    std::mutex run_lock;
    std::condition_variable run_done;
    unsigned running = 0;
};

listing_state& listing() {
    // Never destroyed: a detached worker may still be scanning while the
    // process exits.
    static auto* const state = new listing_state;
    return *state;
}

void scan_started() {
    auto& state = listing();
    const std::lock_guard guard(state.run_lock);
    ++state.running;
}

void scan_finished() {
    auto& state = listing();
    {
        const std::lock_guard guard(state.run_lock);
        --state.running;
    }
    state.run_done.notify_all();
}

// Scans, orders and publishes the entries, then sets the ready flag. The
// ordering happens before publishing; when the cursor lies past the end its
// effect cannot be seen, since no entry is handed out then. Needs no lock
// but the listing's own, so whoever waits for it may hold any other.
std::string scan_and_publish(const std::string& normalised, const std::string& pattern,
                             bool include_directories, bool recursive) {
    auto& state = listing();
    auto entries =
        fs_detail::scan_listing(normalised, pattern, include_directories, recursive, &state.ready);
    fs_detail::order_entries(
        entries, fs_detail::order_from_number(state.order.load(std::memory_order_relaxed)));
    std::string at_cursor;
    {
        const std::lock_guard guard(state.lock);
        state.entries = std::move(entries);
        if (state.cursor < state.entries.size()) {
            at_cursor = state.entries[state.cursor];
        } else {
            state.first_entry = false;
        }
        state.ready.store(true, std::memory_order_release);
    }
    return at_cursor;
}

} // namespace

std::string listing_scan(const std::string& directory, const std::string& pattern,
                         bool include_directories, bool recursive) {
    // Expanded before the scan counts as running: a thread that stops it
    // meanwhile may hold the environment lock.
    const std::string normalised = path_normalize(directory);
    scan_started();
    if (listing().ready.load(std::memory_order_acquire)) {
        listing_clear();
    }
    std::string first = scan_and_publish(normalised, pattern, include_directories, recursive);
    scan_finished();
    return first;
}

void listing_scan_async(const std::string& directory, const std::string& pattern,
                        bool include_directories, bool recursive) {
    // Expanded in the caller's thread, so the worker never waits for the
    // environment lock, which the caller may hold while it stops the scan.
    std::string normalised = path_normalize(directory);
    auto& state = listing();
    {
        const std::lock_guard guard(state.lock);
        state.first_entry = true;
    }
    state.ready.store(false, std::memory_order_release);
    scan_started();
    // The worker does not clear the listing: the ready flag was just cleared,
    // and a stop request made before the worker starts must still stop it.
    auto work = [normalised = std::move(normalised), pattern, include_directories, recursive] {
        scan_and_publish(normalised, pattern, include_directories, recursive);
        scan_finished();
    };
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work();
    }
}

std::string listing_next() {
    auto& state = listing();
    const std::lock_guard guard(state.lock);
    std::uint32_t at = state.cursor;
    if (!state.first_entry) {
        at += 1;
        state.cursor = at;
    }
    state.first_entry = false;
    return at < state.entries.size() ? state.entries[at] : std::string();
}

std::uint32_t listing_count() {
    auto& state = listing();
    const std::lock_guard guard(state.lock);
    return static_cast<std::uint32_t>(state.entries.size());
}

std::uint32_t listing_progress() {
    return fs_detail::scan_counter();
}

std::int32_t listing_limit() {
    return fs_detail::visit_limit();
}

void listing_set_limit(std::int32_t limit) {
    fs_detail::set_visit_limit(limit);
}

std::int32_t listing_order() {
    return listing().order.load(std::memory_order_relaxed);
}

void listing_set_order(std::int32_t order) {
    listing().order.store(order, std::memory_order_relaxed);
}

bool listing_ready() {
    return listing().ready.load(std::memory_order_acquire);
}

void listing_set_ready(bool ready) {
    auto& state = listing();
    state.ready.store(ready, std::memory_order_release);
    if (ready) {
        std::unique_lock guard(state.run_lock);
        state.run_done.wait(guard, [&state] { return state.running == 0; });
    }
}

void listing_clear() {
    auto& state = listing();
    {
        const std::lock_guard guard(state.lock);
        state.entries.clear();
        state.cursor = 0;
    }
    fs_detail::reset_scan_counter();
    state.ready.store(false, std::memory_order_release);
}

} // namespace about
