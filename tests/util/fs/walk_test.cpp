#include "fs_fixture.h"
#include "support/fresh_process.h"
#include "util/fs/detail/walk.h"
#include "util/fs/fd_paths.h"
#include "util/fs/file_ops.h"
#include "util/fs/listing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace about {
namespace {

using fs_detail::walk_depth;
using fs_detail::walk_entry;
using test::FsTree;
using test::in_fresh_process;
using list = std::vector<std::string>;

class WalkTest : public FsTree {
  protected:
    // The entries of a directory in byte order, as the listing walks them.
    static void read_sorted(const fs_detail::walk_directory& directory,
                            std::vector<walk_entry>& out) {
        fs_detail::read_with_status(directory, out, [](walk_entry&, const struct stat&) {});
        std::sort(out.begin(), out.end(),
                  [](const walk_entry& a, const walk_entry& b) { return a.path < b.path; });
    }

    // The entries visited, relative to the walk's top, in their order; the
    // visit of `leave_at` leaves its directory.
    list walk(fs_detail::visited_directories& visited, const std::string& top, walk_depth depth,
              const std::string& leave_at = "") const {
        struct stat status {};
        EXPECT_EQ(::stat(at(top).c_str(), &status), 0) << top;
        list seen;
        fs_detail::walk_tree<walk_entry>(visited, at(top), fs_detail::key_of(status), depth,
                                         read_sorted, [&](const walk_entry& e, int) {
                                             seen.push_back(e.path.substr(at(top).size() + 1));
                                             return seen.back() != leave_at;
                                         });
        return seen;
    }

    // `levels` nested directories "d" below the new directory top, with the
    // five bytes "five!" in a file "bottom" at the end, and a link "out"
    // beside it when link_to is given: made through
    // descriptors, as their paths pass what a path may be. Returns the path
    // of the bottom file and leaves it open in bottom_fd.
    std::string make_deep(const std::string& top, int levels, int& bottom_fd,
                          const std::string& link_to = "") const {
        make_dir(top);
        int fd = ::open(at(top).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        std::string path = at(top);
        for (int level = 0; level < levels; ++level) {
            EXPECT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
            const int below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            EXPECT_GE(below, 0) << level;
            ::close(fd);
            fd = below;
            path += "/d";
        }
        if (!link_to.empty()) {
            EXPECT_EQ(::symlinkat(link_to.c_str(), fd, "out"), 0);
        }
        bottom_fd = ::openat(fd, "bottom", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        EXPECT_EQ(::write(bottom_fd, "five!", 5), 5);
        ::close(fd);
        return path + "/bottom";
    }

    static std::size_t open_descriptors() {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd")) {
            ++count;
        }
        return count;
    }

    // A tree the library could not delete must not stay behind.
    void remove_if_left(const std::string& top) const {
        if (present(top)) {
            const std::string command = "rm -rf '" + at(top) + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
    }
};

TEST_F(WalkTest, LinksAfterTheLinkFreeTreeAndEachDirectoryOnce) {
    make_dir("top");
    make_dir("top/a");
    write_file("top/a/x", "");
    make_symlink("..", "top/a/up"); // back to the top
    make_symlink("c", "top/b");     // to a directory the tree holds
    make_dir("top/c");
    write_file("top/c/y", "");
    make_symlink("../outside", "top/l"); // to one reached only through it
    make_dir("outside");
    write_file("outside/far", "");

    struct Case {
        walk_depth depth;
        std::string leave_at;
        list expected;
    };
    const std::vector<Case> cases = {
        // The links come last: two lead where the walk has been, one leads
        // out and is walked under its own path.
        {walk_depth::whole_tree, "", {"a", "a/up", "a/x", "b", "c", "c/y", "l", "l/far"}},
        // Leaving a directory drops the rest of it only.
        {walk_depth::whole_tree, "a/up", {"a", "a/up", "b", "c", "c/y", "l", "l/far"}},
        {walk_depth::top_only, "", {"a", "b", "c", "l"}},
    };
    for (const auto& c : cases) {
        fs_detail::visited_directories visited;
        EXPECT_EQ(walk(visited, "top", c.depth, c.leave_at), c.expected)
            << "leaving at [" << c.leave_at << "]";
    }

    // Walks that share what they entered: a directory walked already, as the
    // top or below it, is not walked again.
    fs_detail::visited_directories visited;
    EXPECT_EQ(walk(visited, "outside", walk_depth::whole_tree), list{"far"});
    EXPECT_EQ(walk(visited, "top", walk_depth::whole_tree),
              (list{"a", "a/up", "a/x", "b", "c", "c/y", "l"}));
    EXPECT_EQ(walk(visited, "top/c", walk_depth::whole_tree), list{});
}

TEST_F(WalkTest, DepthIsNotBoundByOpenDescriptors) {
    // 64 levels below the root with one file at the bottom; a walk that kept
    // a directory open per level would run out of descriptors on the way.
    std::string deep;
    for (int level = 0; level < 64; ++level) {
        deep.append(deep.empty() ? "d" : "/d");
        make_dir(deep);
    }
    write_file(deep + "/bottom", "five!");
    in_fresh_process([&] {
        const struct rlimit few = {24, 24};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        const int fd = ::open(at(deep + "/bottom").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(directory_size(root_), 5);
        EXPECT_EQ(fd_find_paths(fd, root_, true), at(deep + "/bottom"));
        EXPECT_EQ(list_directory_recursive(root_, "", false), list{at(deep + "/bottom")});
        ::close(fd);
    });
}

// Far deeper than a path can name (PATH_MAX) or a process can hold
// descriptors for: every walk reaches the bottom, and the paths handed out
// are whole, however long.
TEST_F(WalkTest, TreesDeeperThanAPathCanName) {
    constexpr int levels = 6000;
    make_dir("outside");
    write_file("outside/far", "far");
    int bottom_fd = -1;
    const std::string bottom = make_deep("deep", levels, bottom_fd, at("outside"));
    ASSERT_GT(bottom.size(), static_cast<std::size_t>(PATH_MAX));
    const std::string linked = bottom.substr(0, bottom.size() - 6) + "out/";
    const std::size_t descriptors = open_descriptors();

    // Every level, the bottom file, and the link at the bottom with what it
    // leads to, under the link's long path.
    list expected{bottom, linked, linked + "far"};
    for (std::string directory = at("deep") + "/d/"; expected.size() <= levels + 2;
         directory += "d/") {
        expected.push_back(directory);
    }
    std::sort(expected.begin(), expected.end());
    const auto listed = list_directory_recursive(at("deep"), "", true);
    EXPECT_EQ(listed.size(), expected.size());
    EXPECT_TRUE(listed == expected) << "the listing differs from the tree";
    EXPECT_EQ(list_directory_recursive(at("deep"), "", false), (list{bottom, linked + "far"}));

    listing_clear();
    EXPECT_EQ(listing_scan(at("deep"), "", true, true), expected.front());
    EXPECT_EQ(listing_count(), expected.size());
    EXPECT_EQ(listing_progress(), expected.size() + 1);
    // The time orders read the times of the deepest entries too.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 100000, 0}};
    ASSERT_EQ(::futimens(bottom_fd, later), 0);
    listing_clear();
    listing_set_order(5); // newest modification first
    EXPECT_EQ(listing_scan(at("deep"), "", true, true), bottom);
    listing_set_order(0);
    listing_clear();

    EXPECT_EQ(directory_size(at("deep")), 5 + 3);
    EXPECT_EQ(fd_find_paths(bottom_fd, at("deep"), true), bottom);
    ASSERT_TRUE(directory_copy(at("deep"), at("copy")));
    EXPECT_EQ(list_directory_recursive(at("copy"), "", true).size(), expected.size());
    EXPECT_EQ(directory_size(at("copy")), 5 + 3) << "the link copied as a link";
    EXPECT_TRUE(directory_delete(at("copy")));
    EXPECT_EQ(open_descriptors(), descriptors) << "a walk left descriptors open";
    ::close(bottom_fd);
    EXPECT_TRUE(directory_delete(at("deep")));
    EXPECT_FALSE(present("deep"));
    EXPECT_EQ(read_file("outside/far"), "far");
    remove_if_left("deep");
    remove_if_left("copy");
}

// A delete holds a bounded number of descriptors whatever the depth, as
// rm -rf does.
TEST_F(WalkTest, DeletesTreesDeeperThanTheDescriptorLimit) {
    int bottom_fd = -1;
    make_deep("deep", 1500, bottom_fd);
    ::close(bottom_fd);
    in_fresh_process([&] {
        const struct rlimit few = {64, 64};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        EXPECT_TRUE(directory_delete(at("deep")));
    });
    EXPECT_FALSE(present("deep"));
    remove_if_left("deep");
}

// Random trees, deeper than the descriptors the walk holds and branching on
// the way, so that it climbs back through ".." into directories with entries
// still to come: every walk must agree with a plain path-based one.
TEST_F(WalkTest, RandomTreesAgreeWithAPathBasedWalk) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        make_dir("tree");
        // Depth first, each directory's files before its subdirectories.
        std::vector<std::pair<std::string, int>> pending{{"tree", 0}};
        while (!pending.empty()) {
            const auto [directory, depth] = pending.back();
            pending.pop_back();
            const int files = static_cast<int>(random() % 4);
            for (int f = 0; f < files; ++f) {
                const std::string file = directory + "/f" + std::to_string(f);
                write_file(file, std::string(random() % 50, 'x'));
                if (chance(20)) {
                    make_symlink("f" + std::to_string(f), directory + "/l" + std::to_string(f));
                }
            }
            const int below = depth >= 36 ? 0 : (chance(6) ? 2 : 1);
            for (int d = 0; d < below; ++d) {
                const std::string child = directory + "/d" + std::to_string(d);
                make_dir(child);
                pending.emplace_back(child, depth + 1);
            }
        }

        list expected;
        std::int64_t bytes = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(at("tree"));
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const bool directory = it->is_directory() && !it->is_symlink();
            expected.push_back(it->path().string() + (directory ? "/" : ""));
            bytes += directory ? 0 : static_cast<std::int64_t>(it->file_size()); // links followed
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_directory_recursive(at("tree"), "", true), expected);
        EXPECT_EQ(directory_size(at("tree")), bytes);

        const auto before = snapshot();
        ASSERT_TRUE(directory_copy(at("tree"), at("copy")));
        const auto after = snapshot();
        for (const auto& [path, description] : before) {
            const auto copied = after.find("copy" + path.substr(4));
            EXPECT_TRUE(copied != after.end() && copied->second == description) << path;
        }
        EXPECT_EQ(after.size(), 2 * before.size());
        EXPECT_TRUE(directory_delete(at("copy")));
        EXPECT_TRUE(directory_delete(at("tree")));
        EXPECT_EQ(snapshot().size(), 0u);
        EXPECT_GT(before.size(), 60u) << "the tree is too small to say much";
    }
}

// A directory that moves while the walk is below it: climbing back through
// "..", the walk finds another directory than the one it left and stops
// there, instead of going on with the old directory's entries in the new one.
TEST_F(WalkTest, ClimbingBackIntoAMovedTreeStops) {
    std::string deep = "top";
    make_dir(deep);
    write_file("top/victim", "keep");
    for (int level = 0; level < 30; ++level) {
        deep += "/c" + std::to_string(level);
        make_dir(deep);
        write_file(deep + "/victim", ""); // after c<level+1> in byte order
    }
    write_file(deep + "/leaf", "");

    // Removes every file as a delete would, and at the leaf moves c5 (with
    // the walk below it) up to the top, beyond the descriptors the walk holds.
    list removed;
    const auto visit = [&](const walk_entry& e, int fd) {
        if (e.name == "leaf") {
            EXPECT_EQ(std::rename(at("top/c0/c1/c2/c3/c4/c5").c_str(), at("top/moved").c_str()), 0);
        }
        if (!e.directory) {
            EXPECT_EQ(::unlinkat(fd, e.name.c_str(), 0), 0) << e.path;
            removed.push_back(e.path.substr(at("").size() + 1));
        }
        return true;
    };
    struct stat status {};
    ASSERT_EQ(::stat(at("top/c0").c_str(), &status), 0);
    fs_detail::visited_directories visited;
    EXPECT_FALSE(fs_detail::walk_tree<walk_entry>(visited, at("top/c0"), fs_detail::key_of(status),
                                                  walk_depth::whole_tree, read_sorted, visit));
    // The victims of c5 and below went with the moved tree; those above it stay.
    EXPECT_EQ(read_file("top/victim"), "keep");
    EXPECT_TRUE(present("top/c0/victim"));
    EXPECT_TRUE(present("top/c0/c1/c2/c3/c4/victim"));
    EXPECT_FALSE(present("top/moved/victim"));
    EXPECT_EQ(removed.size(), 26u) << "the leaf and the victims of c5 ... c29";
}

} // namespace
} // namespace about
