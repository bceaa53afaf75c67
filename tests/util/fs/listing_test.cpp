#include "fs_fixture.h"
#include "support/fresh_process.h"
#include "util/env.h"
#include "util/fs/listing.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace about {
namespace {

using test::FsTree;
using test::in_fresh_process;
using list = std::vector<std::string>;

class ListingTest : public FsTree {
  protected:
    // The paths relative to the tree's root, in their order.
    list relative(const list& paths) const {
        list out;
        for (const auto& p : paths) {
            out.push_back(p.rfind(root_ + "/", 0) == 0 ? p.substr(root_.size() + 1) : "!" + p);
        }
        return out;
    }

    // Every entry the listing hands out with listing_next() from here on.
    list drain() const {
        list out;
        for (std::string e = listing_next(); !e.empty(); e = listing_next()) {
            out.push_back(e);
        }
        return out;
    }

    // count folders of per_folder files each, below a new directory.
    void make_wide_tree(const std::string& top, int folders, int per_folder) const {
        make_dir(top);
        for (int d = 0; d < folders; ++d) {
            const std::string folder = top + "/d" + std::to_string(d);
            make_dir(folder);
            for (int f = 0; f < per_folder; ++f) {
                write_file(folder + "/f" + std::to_string(f), "");
            }
        }
    }

    void set_times(const std::string& relative, std::time_t accessed, std::time_t modified) const {
        const struct timespec times[2] = {{accessed, 0}, {modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Waits for the ready flag; a scan that never ends fails the test
    // instead of hanging it.
    static void wait_ready() {
        for (int i = 0; i < 60000 && !listing_ready(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(listing_ready()) << "the scan did not finish";
    }
};

TEST_F(ListingTest, SplitAndReplace) {
    struct Split {
        std::string text;
        list pieces;
    };
    for (const auto& c : std::vector<Split>{{"a;b", {"a", "b"}},
                                            {"", {}},
                                            {";a", {"", "a"}},
                                            {"a;;b", {"a", "", "b"}},
                                            {"a;", {"a"}},
                                            {";", {""}}}) {
        EXPECT_EQ(text_split(c.text, ';'), c.pieces) << c.text;
    }
    struct Replace {
        std::string text, search, replacement, result;
    };
    for (const auto& c : std::vector<Replace>{{"*.txt; *.md", " ", "", "*.txt;*.md"},
                                              {"aaa", "a", "aa", "aaaaaa"},
                                              {"abc", "", "x", "abc"},
                                              {"abab", "ab", "", ""},
                                              {"x", "y", "z", "x"}}) {
        EXPECT_EQ(text_replace_all(c.text, c.search, c.replacement), c.result) << c.text;
    }
}

TEST_F(ListingTest, PatternRules) {
    for (const char* name : {"a.txt", "b.md", "c.TXT", "README", ".profile", "archive.tar.gz"}) {
        write_file(name, "");
    }
    make_dir("sub");
    struct Case {
        std::string pattern;
        bool directories;
        list expected;
    };
    const list all_files = {".profile", "README", "a.txt", "archive.tar.gz", "b.md", "c.TXT"};
    const std::vector<Case> cases = {
        {"*.txt", false, {"a.txt"}},
        {"*.txt", true, {"a.txt", "sub/"}},
        {"", false, all_files},
        {"*.*", false, all_files},
        {"*", true, {}},
        {" * ", true, {}},
        {"txt", false, {}},
        {"txt", true, {"sub/"}},
        {".TXT", false, {"c.TXT"}},
        {"*.txt; *.md", false, {"a.txt", "b.md"}},
        {";*.txt", false, {"README", "a.txt"}},
        {"*.gz", false, {"archive.tar.gz"}},
        {"*.tar.gz", false, {}},
        {"*.profile", false, {".profile"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relative(list_directory(root_, c.pattern, c.directories)), c.expected)
            << "pattern [" << c.pattern << "] directories " << c.directories;
    }
}

TEST_F(ListingTest, EntryKindsAndMissingTargets) {
    build_tree();
    ASSERT_EQ(::chdir("/"), 0);
    // The dangling link is left out (it is not the working directory); the
    // FIFO counts as a file; a link to a directory is a directory under its
    // own name.
    EXPECT_EQ(relative(list_directory(root_, "", true)),
              (list{"fifo", "file.txt", "hard_a", "hard_b", "link_dir/", "link_file", "sub/"}));
    EXPECT_EQ(relative(list_directory_recursive(root_, "*.txt", true)),
              (list{"file.txt", "link_dir/", "sub/", "sub/inner.txt", "sub/up/"}));
    // A relative directory is taken from the working directory, as written.
    go_to("sub");
    EXPECT_EQ(relative(list_directory("..", "*.txt", false)), list{"sub/../file.txt"});

    write_file("plain", "x");
    for (const std::string& path : {at("plain"), at("missing"), at("dangling"), at("fifo")}) {
        EXPECT_EQ(list_directory(path, "", true), list{}) << path;
        EXPECT_EQ(list_directory_recursive(path, "", true), list{}) << path;
    }
}

TEST_F(ListingTest, NamesFromTheTreeAreNotExpanded) {
    // A directory whose name looks like a reference must be listed as
    // itself, not as the directory the variable names.
    make_dir("${ABOUT_T_ELSEWHERE}");
    write_file("${ABOUT_T_ELSEWHERE}/inside.txt", "");
    make_dir("other");
    write_file("other/decoy.txt", "");
    set_env("ABOUT_T_ELSEWHERE", "other");
    set_env("ABOUT_T_TOP", root_);
    EXPECT_EQ(relative(list_directory_recursive("${ABOUT_T_TOP}", "*.txt", false)),
              (list{"${ABOUT_T_ELSEWHERE}/inside.txt", "other/decoy.txt"}));
}

TEST_F(ListingTest, RecursionFollowsLinksButEntersEachDirectoryOnce) {
    build_tree(); // sub/up leads back to the root, link_dir to sub
    make_dir("outside");
    write_file("outside/far.txt", "");
    make_dir("tree");
    make_symlink("../outside", "tree/far");
    make_symlink("..", "tree/loop");
    write_file("tree/near.txt", "");

    // sub is walked under its own name; link_dir, sub/up and tree/loop are
    // listed but lead nowhere new.
    EXPECT_EQ(relative(list_directory_recursive(root_, "", true)),
              (list{"fifo", "file.txt", "hard_a", "hard_b", "link_dir/", "link_file", "outside/",
                    "outside/far.txt", "sub/", "sub/inner.txt", "sub/up/", "tree/", "tree/far/",
                    "tree/loop/", "tree/near.txt"}));
    EXPECT_EQ(relative(list_directory_recursive(root_, "", false)),
              (list{"fifo", "file.txt", "hard_a", "hard_b", "link_file", "outside/far.txt",
                    "sub/inner.txt", "tree/near.txt"}));
    // From inside, the links are the only ways out; each is followed once.
    EXPECT_EQ(relative(list_directory_recursive(at("tree"), "", false)),
              (list{"tree/far/far.txt", "tree/loop/fifo", "tree/loop/file.txt", "tree/loop/hard_a",
                    "tree/loop/hard_b", "tree/loop/link_file", "tree/loop/sub/inner.txt",
                    "tree/near.txt"}));
}

TEST_F(ListingTest, VisitLimitAndScanCounter) {
    make_dir("ten");
    for (int i = 0; i < 10; ++i) {
        write_file("ten/" + std::to_string(i), "");
    }
    struct Case {
        std::int32_t limit;
        std::uint32_t entries, progress;
    };
    // The counter starts at 1, so a limit L allows L - 1 visits; 0 and
    // negative limits (huge as unsigned numbers) allow all.
    const std::vector<Case> cases = {{3, 2, 3},    {0, 10, 11},  {1, 0, 1},
                                     {11, 10, 11}, {12, 10, 11}, {-1, 10, 11}};
    in_fresh_process([&] {
        for (const auto& c : cases) {
            listing_clear();
            listing_set_limit(c.limit);
            listing_scan(at("ten"), "", false, false);
            EXPECT_EQ(listing_count(), c.entries) << "limit " << c.limit;
            EXPECT_EQ(listing_progress(), c.progress) << "limit " << c.limit;
        }
        EXPECT_EQ(listing_limit(), -1);

        // A scan that finds the ready flag set starts the counter again.
        listing_set_limit(15);
        listing_scan(at("ten"), "", false, false);
        EXPECT_EQ(listing_progress(), 11u);
        listing_scan(at("ten"), "", false, false);
        EXPECT_EQ(listing_progress(), 11u);
        EXPECT_EQ(listing_count(), 10u);

        // An asynchronous scan does not: the old count weighs against the
        // limit until the listing is cleared.
        listing_scan_async(at("ten"), "", false, false);
        wait_ready();
        EXPECT_EQ(listing_count(), 4u);
        EXPECT_EQ(listing_progress(), 15u);
        listing_clear();
        EXPECT_EQ(listing_progress(), 1u);
        EXPECT_EQ(listing_limit(), 15);
    });
}

TEST_F(ListingTest, ScanCounterOverATree) {
    // Four levels a/b/c/f: every entry is visited once, with or without
    // directories in the result.
    make_dir("a");
    make_dir("a/b");
    make_dir("a/b/c");
    write_file("a/b/c/f", "");
    write_file("a/g", "");
    make_symlink("..", "a/b/back");
    in_fresh_process([&] {
        for (bool directories : {false, true}) {
            listing_clear();
            listing_scan(at("a"), "", directories, true);
            EXPECT_EQ(listing_progress(), 6u) << directories;
            EXPECT_EQ(listing_count(), directories ? 5u : 2u) << directories;
        }
        // Plain listings count too, but are not stopped by the ready flag
        // that the finished scan left set.
        ASSERT_TRUE(listing_ready());
        EXPECT_EQ(list_directory(at("a"), "", false), list{at("a/g")});
        EXPECT_EQ(listing_progress(), 8u);
    });
}

TEST_F(ListingTest, Orders) {
    // Modification times 09:00 to 13:00 in an order unlike the names';
    // access times the other way round.
    const std::vector<std::pair<std::string, int>> files = {
        {"a", 10}, {"b", 9}, {"c", 13}, {"d", 11}, {"e", 12}};
    const std::time_t day = 1700000000 - 1700000000 % 86400;
    for (const auto& [name, hour] : files) {
        write_file(name, "");
        set_times(name, day + (24 - hour) * 3600, day + hour * 3600);
    }
    make_dir("s");
    set_times("s", day + 20 * 3600, day + 8 * 3600);
    const list bytes = {"a", "b", "c", "d", "e", "s/"};
    struct Case {
        std::int32_t order;
        list expected;
    };
    const std::vector<Case> cases = {
        {0, bytes},
        {1, {"s/", "e", "d", "c", "b", "a"}},
        {2, {"c", "e", "d", "a", "b", "s/"}},
        {3, {"s/", "b", "a", "d", "e", "c"}},
        {4, {"s/", "b", "a", "d", "e", "c"}},
        {5, {"c", "e", "d", "a", "b", "s/"}},
        {9, bytes},
        {-3, bytes},
    };
    in_fresh_process([&] {
        for (const auto& c : cases) {
            listing_clear();
            listing_set_order(c.order);
            list got = {listing_scan(root_, "", true, false)};
            for (const auto& e : drain()) {
                got.push_back(e);
            }
            EXPECT_EQ(relative(got), c.expected) << "order " << c.order;
        }

        // Status-change times cannot be set; ties keep byte order.
        for (std::int32_t order : {6, 7}) {
            listing_clear();
            listing_set_order(order);
            list got = {listing_scan(root_, "", true, false)};
            for (const auto& e : drain()) {
                got.push_back(e);
            }
            ASSERT_EQ(got.size(), bytes.size());
            for (std::size_t i = 1; i < got.size(); ++i) {
                struct stat before {
                }, after{};
                ASSERT_EQ(::stat(got[i - 1].c_str(), &before), 0);
                ASSERT_EQ(::stat(got[i].c_str(), &after), 0);
                if (before.st_ctime == after.st_ctime) {
                    EXPECT_LT(got[i - 1], got[i]) << "order " << order;
                } else {
                    EXPECT_EQ(before.st_ctime < after.st_ctime, order == 6) << "order " << order;
                }
            }
        }

        // Random order: the same entries, and not always the byte order.
        bool moved = false;
        listing_set_order(8);
        for (int round = 0; round < 5; ++round) {
            listing_clear();
            list got = {listing_scan(root_, "", true, false)};
            for (const auto& e : drain()) {
                got.push_back(e);
            }
            moved = moved || relative(got) != bytes;
            std::sort(got.begin(), got.end());
            EXPECT_EQ(relative(got), bytes);
        }
        EXPECT_TRUE(moved);
        EXPECT_EQ(listing_order(), 8);
    });
}

TEST_F(ListingTest, CursorInSynchronousUse) {
    for (const char* name : {"one", "two", "three"}) {
        write_file(name, "");
    }
    in_fresh_process([&] {
        listing_clear();
        EXPECT_FALSE(listing_ready());
        EXPECT_EQ(listing_scan(root_, "", false, false), at("one"));
        EXPECT_TRUE(listing_ready());
        EXPECT_EQ(listing_count(), 3u);
        EXPECT_EQ(listing_next(), at("three"));
        EXPECT_EQ(listing_next(), at("two"));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(listing_next(), "");
        }
        // The finished scan left the ready flag set, so the next scan starts
        // from a cleared listing.
        EXPECT_EQ(listing_scan(root_, "", false, false), at("one"));
        EXPECT_EQ(listing_next(), at("three"));
        // An empty result: no entry at the cursor.
        listing_clear();
        EXPECT_EQ(listing_scan(at("missing"), "", false, false), "");
        EXPECT_EQ(listing_count(), 0u);
        EXPECT_EQ(listing_next(), "");
    });
}

TEST_F(ListingTest, CursorInAsynchronousUse) {
    for (const char* name : {"one", "two", "three"}) {
        write_file(name, "");
    }
    make_dir("more");
    for (const char* name : {"m1", "m2", "m3", "m4", "m5"}) {
        write_file(std::string("more/") + name, "");
    }
    in_fresh_process([&] {
        listing_clear();
        listing_scan_async(root_, "", false, false);
        wait_ready();
        EXPECT_EQ(listing_count(), 3u);
        // The first call hands out the entry at the cursor itself.
        EXPECT_EQ(drain(), (list{at("one"), at("three"), at("two")}));

        // Without clearing, the next scan keeps the cursor where the walk
        // left it.
        listing_scan_async(at("more"), "", false, false);
        wait_ready();
        EXPECT_EQ(drain(), (list{at("more/m4"), at("more/m5")}));

        // A scan that finds nothing at the cursor lets the first call advance.
        listing_scan_async(root_, "", false, false);
        wait_ready();
        EXPECT_EQ(listing_next(), "");

        // After the asynchronous use, a synchronous scan still starts afresh.
        listing_clear();
        EXPECT_EQ(listing_scan(root_, "", false, false), at("one"));
        EXPECT_EQ(listing_next(), at("three"));
    });
}

TEST_F(ListingTest, StopRequestDuringAsynchronousScan) {
    make_wide_tree("wide", 100, 100);
    in_fresh_process([&] {
        listing_clear();
        listing_scan_async(at("wide"), "", false, true);
        std::uint32_t seen = 1;
        while (!listing_ready() && listing_progress() < 50) {
            const std::uint32_t now = listing_progress();
            EXPECT_GE(now, seen);
            seen = now;
            std::this_thread::yield();
        }
        listing_set_ready(true);
        // The stopped scan has stored what it collected by now: a sorted part
        // of the tree.
        EXPECT_TRUE(listing_ready());
        const std::uint32_t progress = listing_progress();
        const list got = drain();
        EXPECT_LT(got.size(), 10000u);
        EXPECT_LT(progress, 10101u);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        for (const auto& e : got) {
            EXPECT_EQ(e.rfind(at("wide/d"), 0), 0u) << e;
        }
        // Progress no longer moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(listing_progress(), progress);

        // A stop request that comes before the worker has begun stops it too.
        listing_clear();
        listing_scan_async(at("wide"), "", false, true);
        listing_set_ready(true);
        EXPECT_TRUE(listing_ready());
        EXPECT_LT(listing_count(), 10000u);

        // The listing can be used again afterwards.
        listing_clear();
        listing_scan_async(at("wide/d7"), "", false, true);
        wait_ready();
        EXPECT_EQ(listing_count(), 100u);
    });
}

TEST_F(ListingTest, ScansWhileTheCallerHoldsTheEnvironmentLock) {
    // env.h hands the environment lock to callers; one that holds it while it
    // stops or awaits a scan of a ${NAME} path must not wait for ever, and the
    // scan lists the directory the path named when the scan was asked for.
    make_wide_tree("wide", 20, 10);
    make_dir("other");
    set_env("ABOUT_T_TOP", root_);
    set_env("ABOUT_T_PART", "wide/d3");
    in_fresh_process([&] {
        ::alarm(20); // a deadlock ends this process, which fails the test
        listing_clear();
        {
            const auto lock = env_lock();
            listing_scan_async("${ABOUT_T_TOP}/wide", "", false, true);
            listing_set_ready(true);
            EXPECT_TRUE(listing_ready());
        }

        listing_clear();
        {
            const auto lock = env_lock();
            listing_scan_async("${ABOUT_T_TOP}/${ABOUT_T_PART}", "", false, false);
            env_set("ABOUT_T_PART", "other");
            wait_ready();
        }
        EXPECT_EQ(listing_count(), 10u);
        EXPECT_EQ(listing_next(), at("wide/d3/f0"));

        // The same for a scan that another thread runs in its own.
        std::thread scanner;
        {
            const auto lock = env_lock();
            scanner = std::thread([] { listing_scan("${ABOUT_T_TOP}/wide", "", false, true); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it begin
            listing_set_ready(true);
        }
        scanner.join();
        EXPECT_EQ(listing_count(), 200u);
    });
}

TEST_F(ListingTest, ExitWhileAScanRuns) {
    make_wide_tree("wide", 50, 100);
    for (int round = 0; round < 10; ++round) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            listing_clear();
            listing_scan_async(at("wide"), "", true, true);
            if (round % 2 == 1) {
                while (listing_progress() < 100 && !listing_ready()) {
                    std::this_thread::yield();
                }
            }
            std::exit(0); // static destruction runs while the worker scans
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << " status " << status;
    }
}

} // namespace
} // namespace about
