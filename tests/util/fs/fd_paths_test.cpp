#include "fs_fixture.h"
#include "util/fs/fd_paths.h"
#include "util/fs/listing.h"

#include <algorithm>
#include <string>
#include <vector>

namespace about {
namespace {

using test::FsTree;
using list = std::vector<std::string>;

class FdPathsTest : public FsTree {
  protected:
    void TearDown() override {
        for (int fd : open_) {
            ::close(fd);
        }
        FsTree::TearDown();
    }

    int open_file(const std::string& relative) {
        const int fd = ::open(at(relative).c_str(), O_RDONLY);
        EXPECT_GE(fd, 0) << relative;
        open_.push_back(fd);
        return fd;
    }

    // The found paths relative to the root, in the order found.
    list found(int fd, const list& roots, bool recursive) const {
        std::string text;
        for (const auto& r : roots) {
            text += (text.empty() ? "" : "\n") + (r.empty() || r[0] != '/' ? at(r) : r);
        }
        list out;
        for (const auto& p : text_split(fd_find_paths(fd, text, recursive), '\n')) {
            out.push_back(p.rfind(root_ + "/", 0) == 0 ? p.substr(root_.size() + 1) : "!" + p);
        }
        return out;
    }

    static list sorted(list l) {
        std::sort(l.begin(), l.end());
        return l;
    }

  private:
    std::vector<int> open_;
};

TEST_F(FdPathsTest, OneNameAndTwoHardLinks) {
    make_dir("r");
    write_file("r/a.txt", "a");
    make_dir("r/sub");
    write_file("r/x", "shared");
    make_hardlink("r/x", "r/sub/y");
    // Same bytes and times, but another file: never a match.
    write_file("r/copy", "shared");

    EXPECT_EQ(found(open_file("r/a.txt"), {"r"}, false), list{"r/a.txt"});
    const int x = open_file("r/x");
    EXPECT_EQ(found(x, {"r"}, false), list{"r/x"});
    EXPECT_EQ(sorted(found(x, {"r"}, true)), (list{"r/sub/y", "r/x"}));
    EXPECT_EQ(found(x, {"r/sub"}, false), list{"r/sub/y"});
}

TEST_F(FdPathsTest, SeveralRoots) {
    make_dir("a");
    make_dir("b");
    make_dir("r");
    write_file("r/only", "1");
    write_file("a/one", "three names");
    make_hardlink("a/one", "b/two");
    make_hardlink("a/one", "r/three");
    write_file("a/plain", "");

    const int only = open_file("r/only");
    const int one = open_file("a/one");
    struct Case {
        int fd;
        list roots;
        bool recursive;
        list expected;
    };
    const std::vector<Case> cases = {
        {only, {"a", "r"}, false, {"r/only"}},
        {only, {"/nowhere", "r"}, true, {}},
        {only, {"a/plain", "r"}, true, {}},
        {only, {}, true, {}},
        {one, {"a", "b", "r"}, false, {"a/one", "b/two", "r/three"}},
        {one, {"r", "b", "a"}, false, {"r/three", "b/two", "a/one"}},
        // A root that is not a directory ends the search there.
        {one, {"a", "/nowhere", "r"}, false, {"a/one"}},
        // A root met twice is searched once: no name is reported twice.
        {one, {"a", "a", "./a/"}, false, {"a/one"}},
    };
    for (const auto& c : cases) {
        std::string roots;
        for (const auto& r : c.roots) {
            roots += r + ";";
        }
        EXPECT_EQ(found(c.fd, c.roots, c.recursive), c.expected) << roots;
    }
    // The tree's root, then its subtree: all three, in the order met.
    EXPECT_EQ(sorted(found(one, {"", "a"}, true)), (list{"a/one", "b/two", "r/three"}));
    EXPECT_EQ(fd_find_paths(one, "", true), "");
}

TEST_F(FdPathsTest, SymbolicLinksCountAsNames) {
    make_dir("r");
    make_dir("outside");
    write_file("r/file", "two links");
    make_hardlink("r/file", "outside/other");
    make_symlink("file", "r/alias");
    // Two links: the symbolic link fills the second place.
    EXPECT_EQ(sorted(found(open_file("r/file"), {"r"}, false)), (list{"r/alias", "r/file"}));
}

TEST_F(FdPathsTest, LoopsDanglingLinksAndTheWorkingDirectory) {
    make_dir("r");
    make_dir("r/inner");
    make_symlink("..", "r/inner/up");
    make_symlink("../r", "r/loop");
    make_symlink("inner", "r/alias");
    make_symlink("missing", "r/dangling");
    make_symlink("../missing", "r/inner/dangling");
    write_file("r/deep", "three names");
    make_dir("cwd");
    make_hardlink("r/deep", "cwd/here");
    make_hardlink("r/deep", "cwd/there");
    go_to("cwd");

    // Only one of the three names lies below r: the whole tree is searched,
    // through its loops, without finding a name twice and without taking the
    // dangling links for the working directory.
    const int deep = open_file("r/deep");
    EXPECT_EQ(found(deep, {"r"}, true), list{"r/deep"});
    // Reached only through a link, a directory is searched under the link.
    EXPECT_EQ(found(deep, {"r/inner"}, true), list{"r/inner/up/deep"});
}

TEST_F(FdPathsTest, UnreadableOrNamelessDescriptors) {
    make_dir("r");
    write_file("r/gone", "x");
    const int gone = open_file("r/gone");
    ASSERT_EQ(::unlink(at("r/gone").c_str()), 0);
    write_file("r/gone", "x"); // a new file under the old name
    EXPECT_EQ(fd_find_paths(gone, at("r"), true), "");
    EXPECT_EQ(fd_find_paths(-1, at("r"), true), "");
    EXPECT_EQ(fd_find_paths(9999, at("r"), true), "");
}

} // namespace
} // namespace about
