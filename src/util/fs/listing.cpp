#include "util/fs/listing.h"

#include "util/fs/path.h"
#include "util/fs/stamps.h"
#include "util/fs/visited.h"
#include "util/text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace about {
namespace {

namespace stdfs = std::filesystem;

// The process-wide listing. The ready flag and the counter are polled by the
// caller while a worker scans; the entries are published under the lock
// before the ready flag is set.
struct listing_state {
    std::mutex lock; // entries, cursor, first_entry
    std::vector<std::string> entries;
    std::uint32_t cursor = 0;
    bool first_entry = false;

    std::atomic<bool> ready{false};
    std::atomic<std::int32_t> order{0};
    std::atomic<std::int32_t> limit{0};
    std::atomic<std::uint32_t> counter{1};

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

// Whether the next directory entry may be visited. Only scans of the listing
// take the ready flag as a stop request: after a finished scan it stays set,
// and a plain list_directory() call must not come back empty because of it.
bool may_visit(bool stoppable) {
    auto& state = listing();
    if (stoppable && state.ready.load(std::memory_order_acquire)) {
        return false;
    }
    const auto limit = static_cast<std::uint32_t>(state.limit.load(std::memory_order_relaxed));
    return !(limit - 1u < state.counter.load(std::memory_order_relaxed));
}

void count_visit() {
    listing().counter.fetch_add(1, std::memory_order_release);
}

struct entry {
    std::string text; // normalised; directories in directory form
    bool directory = false;
    bool symlink = false;           // the entry itself is a link
    fs_detail::directory_key key{}; // of directories only, links followed
};

// Visits the entries of one directory (normalised, without trailing "/"),
// counting each. Entry paths are built from names the system handed out, so
// they are taken as they are: a file called "${HOME}" is not expanded. An
// entry whose target is missing is visited but yields nothing.
void scan_directory(const std::string& directory, bool stoppable, std::vector<entry>& out) {
    std::error_code ec;
    stdfs::directory_iterator it(directory, ec);
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
        if (!may_visit(stoppable)) {
            break;
        }
        count_visit();
        const std::string& path = it->path().native();
        entry found;
        // The kind the directory reports for an entry that is not a link is
        // what a status query would give, so only links, directories (whose
        // device and file number the walk needs) and entries of unknown kind
        // cost a status query.
        std::error_code kind_ec;
        found.symlink = it->is_symlink(kind_ec);
        if (!found.symlink && !kind_ec) {
            const bool directory = it->is_directory(kind_ec);
            if (kind_ec) {
                continue;
            }
            if (!directory) {
                found.text = path;
                out.push_back(std::move(found));
                continue;
            }
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            found.directory = S_ISDIR(status.st_mode);
            found.key = fs_detail::key_of(status);
            found.text = found.directory ? path + "/" : path;
            out.push_back(std::move(found));
        }
    }
}

std::vector<std::string> pattern_pieces(const std::string& pattern) {
    std::string text = pattern.empty() ? std::string("*.*") : pattern;
    text = text_replace_all(text, " ", "");
    text = text_replace_all(text, "*", "");
    return text_split(text, ';');
}

bool matches(const entry& e, const std::vector<std::string>& pieces) {
    const std::string_view text = e.text;
    const auto slash = text.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    const auto dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    for (const auto& piece : pieces) {
        if (piece == "." || piece == extension || e.directory) {
            return true;
        }
    }
    return false;
}

// Keeps the entries that match a piece, in ascending byte order without
// repeats.
void filter_and_sort(std::vector<entry>& entries, const std::vector<std::string>& pieces) {
    std::erase_if(entries, [&](const entry& e) { return !matches(e, pieces); });
    std::sort(entries.begin(), entries.end(),
              [](const entry& a, const entry& b) { return a.text < b.text; });
    const auto repeats =
        std::unique(entries.begin(), entries.end(),
                    [](const entry& a, const entry& b) { return a.text == b.text; });
    entries.erase(repeats, entries.end());
}

std::vector<std::string> texts_of(std::vector<entry>& entries) {
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (auto& e : entries) {
        texts.push_back(std::move(e.text));
    }
    return texts;
}

// The normalised directory and its status; false when it is not a directory.
bool open_top(const std::string& directory, std::string& top, struct stat& status) {
    top = path_normalize(directory);
    return !top.empty() && ::stat(top.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string without_trailing_separator(const std::string& directory_form) {
    return directory_form.size() > 1 ? directory_form.substr(0, directory_form.size() - 1)
                                     : directory_form;
}

std::vector<std::string> flat_listing(const std::string& directory, const std::string& pattern,
                                      bool include_directories, bool stoppable) {
    std::string top;
    struct stat status {};
    if (!open_top(directory, top, status)) {
        return {};
    }
    std::vector<entry> entries;
    scan_directory(top, stoppable, entries);
    if (!include_directories) {
        std::erase_if(entries, [](const entry& e) { return e.directory; });
    }
    filter_and_sort(entries, pattern_pieces(pattern));
    return texts_of(entries);
}

// One directory's sorted entries, walked in order.
struct level {
    std::vector<entry> entries;
    std::size_t next = 0;
};

// Depth first, each directory's subtree right after the directory itself, as
// a recursion over the sorted listing of each directory would go, but with an
// explicit stack (deep trees) and every directory entered once. Links to
// directories wait until the directories reachable without links have been
// walked. The walk so produces the real tree in byte order already.
std::vector<std::string> tree_listing(const std::string& directory, const std::string& pattern,
                                      bool include_directories, bool stoppable) {
    std::string top;
    struct stat top_status {};
    if (!open_top(directory, top, top_status)) {
        return {};
    }
    const auto pieces = pattern_pieces(pattern);
    fs_detail::visited_directories visited;
    fs_detail::enter_once(visited, fs_detail::key_of(top_status));

    std::vector<level> stack;
    // After a stop request or at the visit limit no directory is opened any
    // more, but what was collected is still handed out.
    const auto open_level = [&](const std::string& path) {
        level next;
        if (may_visit(stoppable)) {
            scan_directory(path, stoppable, next.entries);
            filter_and_sort(next.entries, pieces);
        }
        stack.push_back(std::move(next));
    };
    open_level(top);
    std::deque<entry> linked;
    std::vector<std::string> collected;
    while (true) {
        if (stack.empty()) {
            while (!linked.empty() && !fs_detail::enter_once(visited, linked.front().key)) {
                linked.pop_front();
            }
            if (linked.empty()) {
                break;
            }
            open_level(without_trailing_separator(linked.front().text));
            linked.pop_front();
            continue;
        }
        level& current = stack.back();
        if (current.next == current.entries.size()) {
            stack.pop_back();
            continue;
        }
        entry& e = current.entries[current.next++];
        std::string subtree;
        if (e.directory && e.symlink) {
            linked.push_back(e);
        } else if (e.directory && fs_detail::enter_once(visited, e.key)) {
            subtree = without_trailing_separator(e.text);
        }
        if (include_directories || !e.directory) {
            collected.push_back(std::move(e.text));
        }
        if (!subtree.empty()) {
            open_level(subtree);
        }
    }
    if (!std::is_sorted(collected.begin(), collected.end())) {
        std::sort(collected.begin(), collected.end());
    }
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    return collected;
}

// Each entry's time is read once before sorting: a time that changes during
// the sort cannot then break the comparison's consistency.
void sort_by_time(std::vector<std::string>& entries, int kind, bool newest_first) {
    std::vector<std::pair<std::time_t, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        struct stat status {};
        const std::time_t when =
            ::stat(entries[i].c_str(), &status) == 0 ? fs_detail::stamp_of(status, kind) : 0;
        keys.emplace_back(when, i);
    }
    std::stable_sort(keys.begin(), keys.end(), [newest_first](const auto& a, const auto& b) {
        return newest_first ? a.first > b.first : a.first < b.first;
    });
    std::vector<std::string> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(entries[key.second]));
    }
    entries = std::move(sorted);
}

std::uint32_t random_seed() {
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (...) {
        return static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

void shuffle(std::vector<std::string>& entries) {
    if (entries.size() < 2) {
        return;
    }
    std::mt19937 generator(random_seed());
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        std::uniform_int_distribution<std::size_t> pick(i, entries.size() - 1);
        std::swap(entries[i], entries[pick(generator)]);
    }
}

void order_entries(std::vector<std::string>& entries, std::int32_t order) {
    switch (order) {
    case 1:
        std::reverse(entries.begin(), entries.end());
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        sort_by_time(entries, (order - 2) / 2, order % 2 == 1);
        break;
    case 8:
        shuffle(entries);
        break;
    default:
        break;
    }
}

void clear_listing() {
    auto& state = listing();
    {
        const std::lock_guard guard(state.lock);
        state.entries.clear();
        state.cursor = 0;
    }
    state.counter.store(1, std::memory_order_release);
    state.ready.store(false, std::memory_order_release);
}

// Scans, orders and publishes the entries, then sets the ready flag. The
// ordering happens before publishing; when the cursor lies past the end its
// effect cannot be seen, since no entry is handed out then.
std::string scan_and_publish(const std::string& directory, const std::string& pattern,
                             bool include_directories, bool recursive) {
    auto& state = listing();
    auto entries = recursive ? tree_listing(directory, pattern, include_directories, true)
                             : flat_listing(directory, pattern, include_directories, true);
    order_entries(entries, state.order.load(std::memory_order_relaxed));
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

std::vector<std::string> list_directory(const std::string& directory, const std::string& pattern,
                                        bool include_directories) {
    return flat_listing(directory, pattern, include_directories, false);
}

std::vector<std::string> list_directory_recursive(const std::string& directory,
                                                  const std::string& pattern,
                                                  bool include_directories) {
    return tree_listing(directory, pattern, include_directories, false);
}

std::string listing_scan(const std::string& directory, const std::string& pattern,
                         bool include_directories, bool recursive) {
    scan_started();
    if (listing().ready.load(std::memory_order_acquire)) {
        clear_listing();
    }
    std::string first = scan_and_publish(directory, pattern, include_directories, recursive);
    scan_finished();
    return first;
}

void listing_scan_async(const std::string& directory, const std::string& pattern,
                        bool include_directories, bool recursive) {
    auto& state = listing();
    {
        const std::lock_guard guard(state.lock);
        state.first_entry = true;
    }
    state.ready.store(false, std::memory_order_release);
    scan_started();
    // The worker does not clear the listing: the ready flag was just cleared,
    // and a stop request made before the worker starts must still stop it.
    auto work = [directory, pattern, include_directories, recursive] {
        scan_and_publish(directory, pattern, include_directories, recursive);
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
    return listing().counter.load(std::memory_order_acquire);
}

std::int32_t listing_limit() {
    return listing().limit.load(std::memory_order_relaxed);
}

void listing_set_limit(std::int32_t limit) {
    listing().limit.store(limit, std::memory_order_relaxed);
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
    clear_listing();
}

} // namespace about
