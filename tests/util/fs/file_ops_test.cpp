#include "fs_fixture.h"
#include "util/fs/file_ops.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace about {
namespace {

using test::FsTree;

class FileOpsTest : public FsTree {
  protected:
    void SetUp() override {
        FsTree::SetUp();
        build_tree();
        go_to("");
    }

    std::string link_content(const std::string& relative) const {
        return std::filesystem::read_symlink(at(relative)).string();
    }

    bool is_link(const std::string& relative) const {
        return std::filesystem::is_symlink(std::filesystem::symlink_status(at(relative)));
    }
};

TEST_F(FileOpsTest, Refusals) {
    make_dir("sub/deeper");
    make_symlink("sub/deeper", "alias"); // outside sub, leading into it
    set_env("ABOUT_T_EMPTY", "");
    struct Case {
        const char* what;
        std::function<bool()> op;
    };
    const std::vector<Case> cases = {
        {"symlink_create of a missing source", [] { return symlink_create("missing", "n/l"); }},
        {"symlink_copy of a file", [] { return symlink_copy("file.txt", "n/l"); }},
        {"symlink_copy of a dangling link", [] { return symlink_copy("dangling", "n/l"); }},
        {"hardlink_create of a directory", [] { return hardlink_create("sub", "n/h"); }},
        {"hardlink_create of a missing file", [] { return hardlink_create("missing", "n/h"); }},
        {"file_delete of a directory", [] { return file_delete("sub"); }},
        {"file_delete of a missing file", [] { return file_delete("missing"); }},
        {"file_delete of a dangling link", [] { return file_delete("dangling"); }},
        {"file_rename of a directory", [] { return file_rename("sub", "n/f"); }},
        {"file_rename of a missing file", [] { return file_rename("missing", "n/f"); }},
        {"file_copy of a directory", [] { return file_copy("sub", "n/f"); }},
        {"file_copy onto an existing file", [] { return file_copy("file.txt", "hard_a"); }},
        {"directory_copy of a file", [] { return directory_copy("file.txt", "n/d"); }},
        {"directory_copy into itself", [] { return directory_copy("", "sub/copy"); }},
        {"directory_copy into itself through a link",
         [] { return directory_copy("sub", "alias/copy"); }},
        {"directory_rename of a file", [] { return directory_rename("file.txt", "n/d"); }},
        {"directory_rename into itself", [] { return directory_rename("sub", "sub/x/y"); }},
        {"directory_delete of a file", [] { return directory_delete("file.txt"); }},
        {"directory_delete of a missing path", [] { return directory_delete("missing"); }},
        {"directory_delete of the empty text", [] { return directory_delete(""); }},
        {"directory_delete of an empty expansion",
         [] { return directory_delete("${ABOUT_T_EMPTY}"); }},
        {"directory_create of an existing directory", [] { return directory_create("sub"); }},
        {"directory_create below a file", [] { return directory_create("file.txt/x"); }},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        EXPECT_FALSE(c.op()) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

// The root is refused in every spelling. A fault here would wipe the machine,
// so these cases run in a child process confined to a small directory tree
// (skipped where the process may not change its root).
TEST_F(FileOpsTest, TheRootIsNeverDeletedOrCopied) {
    make_dir("jail");
    make_dir("jail/tmp");
    write_file("jail/keep", "keep");
    make_symlink("/", "jail/to_root");
    const auto before = snapshot();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::chroot(at("jail").c_str()) != 0 || ::chdir("/") != 0) {
            _exit(77);
        }
        for (const std::string root : {"/", "//", "/.", "/tmp/..", "to_root", "", "."}) {
            EXPECT_FALSE(directory_delete(root)) << root;
            EXPECT_FALSE(directory_copy(root, "/tmp/copy")) << root;
        }
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot change the root directory here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FileOpsTest, CreatingOperationsMakeTheTargetsParents) {
    struct Case {
        const char* what;
        std::function<bool()> op;
        std::string target;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {"symlink_create", [] { return symlink_create("file.txt", "a/1/l"); }, "a/1/l", "link"},
        {"symlink_copy", [] { return symlink_copy("link_dir", "a/2/l"); }, "a/2/l", "link"},
        {"hardlink_create", [] { return hardlink_create("file.txt", "a/3/h"); }, "a/3/h", "file"},
        {"file_copy", [] { return file_copy("file.txt", "a/4/f"); }, "a/4/f", "file"},
        {"file_rename", [] { return file_rename("hard_b", "a/5/f"); }, "a/5/f", "file"},
        {"directory_copy", [] { return directory_copy("sub", "a/6/d"); }, "a/6/d", "dir"},
        {"directory_rename", [] { return directory_rename("sub", "a/7/d"); }, "a/7/d", "dir"},
        {"directory_create", [] { return directory_create("a/8/d/e"); }, "a/8/d/e", "dir"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.op()) << c.what;
        EXPECT_EQ(snapshot()[c.target].substr(0, c.kind.size()), c.kind) << c.what;
    }
}

TEST_F(FileOpsTest, LinkTestsAndContents) {
    struct Case {
        std::string path;
        bool is_live_link;
    };
    for (const auto& c : std::vector<Case>{{"link_file", true},
                                           {"link_dir", true},
                                           {"sub/up", true},
                                           {"dangling", false},
                                           {"file.txt", false},
                                           {"sub", false},
                                           {"missing", false}}) {
        EXPECT_EQ(symlink_exists(c.path), c.is_live_link) << c.path;
    }

    // A relative source is stored as its absolute form; a copied link keeps
    // its content as it was.
    ASSERT_TRUE(symlink_create("sub/./inner.txt", "l1"));
    EXPECT_EQ(link_content("l1"), at("sub/./inner.txt"));
    ASSERT_TRUE(symlink_copy("link_file", "l2"));
    EXPECT_EQ(link_content("l2"), "file.txt");
    EXPECT_FALSE(symlink_create("file.txt", "l1")); // the target exists
}

TEST_F(FileOpsTest, Measures) {
    make_dir("empty");
    struct Case {
        std::string path;
        std::uint64_t links;
        std::int64_t size;
    };
    const std::vector<Case> cases = {
        {"file.txt", 1, 5}, {"link_file", 1, 5}, {"hard_a", 2, 12}, {"hard_b", 2, 12},
        {"fifo", 1, 0},     {"sub", 0, 0},       {"missing", 0, 0}, {"dangling", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hardlink_count(c.path), c.links) << c.path;
        EXPECT_EQ(file_size(c.path), c.size) << c.path;
    }

    // Every file once per name, links to files followed; the link back to the
    // root, the second way into sub and the dangling link add nothing more.
    const std::int64_t tree = 5 + 5 + 5 + 12 + 12;
    struct Dir {
        std::string path;
        std::int64_t size;
    };
    for (const auto& d : std::vector<Dir>{{"", tree},
                                          {"sub", tree},
                                          {"link_dir", tree},
                                          {"empty", 0},
                                          {"file.txt", 0},
                                          {"missing", 0}}) {
        EXPECT_EQ(directory_size(d.path), d.size) << d.path;
    }
}

TEST_F(FileOpsTest, Equivalence) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"hard_a", "hard_b", true},      {"link_file", "file.txt", true},
        {"link_dir/", "sub", true},      {"sub/up", "", true},
        {"file.txt", "hard_a", false},   {"missing", "missing", false},
        {"dangling", "dangling", false}, {"sub/./inner.txt", at("sub/inner.txt"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths_equivalent(c.a, c.b), c.same) << c.a << " " << c.b;
    }
}

TEST_F(FileOpsTest, Containment) {
    struct Case {
        std::string directory, path;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"sub", "sub", true},
        {"sub", "sub/new/deeper", true},
        {"", "sub/inner.txt", true},
        {"", "link_dir/inner.txt", true},
        {"sub", "file.txt", false},
        {"sub", "subway", false},
        {"/", at("file.txt"), false},
        {"/", "/", false},
        {"file.txt", "file.txt", false},
        {"missing", "missing/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(directory_contains(c.directory, c.path), c.inside)
            << c.directory << " " << c.path;
    }
}

TEST_F(FileOpsTest, RenameOntoItselfChangesNothing) {
    const auto before = snapshot();
    for (const std::string& same : std::vector<std::string>{
             "file.txt", "file.txt/", "./file.txt", at("file.txt"), at("sub/../file.txt")}) {
        EXPECT_TRUE(file_rename("file.txt", same)) << same;
        EXPECT_EQ(snapshot(), before) << same;
    }
    for (const std::string& same : std::vector<std::string>{"sub", "sub/", at("sub")}) {
        EXPECT_TRUE(directory_rename("sub", same)) << same;
        EXPECT_EQ(snapshot(), before) << same;
    }
}

TEST_F(FileOpsTest, MovesAndCopies) {
    write_file("other", "other");
    EXPECT_TRUE(file_rename("other", "file.txt"));
    EXPECT_FALSE(present("other"));
    EXPECT_EQ(read_file("file.txt"), "other");

    EXPECT_TRUE(file_copy("hard_a", "sub"));
    EXPECT_EQ(read_file("sub/hard_a"), "twelve bytes");

    ASSERT_TRUE(directory_copy("sub", "copy"));
    EXPECT_TRUE(is_link("copy/up"));
    EXPECT_EQ(link_content("copy/up"), "..");
    EXPECT_EQ(read_file("copy/inner.txt"), "inner");
    EXPECT_FALSE(directory_copy("sub", "copy")); // its files are there already

    ASSERT_TRUE(directory_rename("copy", "moved"));
    EXPECT_FALSE(present("copy"));
    EXPECT_EQ(read_file("moved/inner.txt"), "inner");

    EXPECT_TRUE(file_delete("link_file"));
    EXPECT_FALSE(present("link_file"));
    EXPECT_EQ(read_file("file.txt"), "other");
    EXPECT_TRUE(file_delete("fifo"));
}

// Kernel files state no size (procfs says 0) or a page (sysfs says 4096)
// whatever they hold: a copy takes what reading them gives, and says so.
TEST_F(FileOpsTest, CopiesTakeWhatTheSourceHoldsNotItsStatedSize) {
    std::vector<std::string> sources;
    for (const char* file : {"/proc/version", "/sys/class/net/lo/address"}) {
        if (std::filesystem::exists(file)) {
            sources.push_back(file);
        }
    }
    if (sources.empty()) {
        GTEST_SKIP() << "no procfs or sysfs file here (FreeBSD mounts neither by default)";
    }
    for (const auto& source : sources) {
        std::ifstream in(source, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(bytes.empty()) << source;
        EXPECT_TRUE(file_copy(source, "kernel/copy")) << source;
        EXPECT_EQ(read_file("kernel/copy"), bytes) << source;
        EXPECT_TRUE(file_delete("kernel/copy"));
    }

    // The same within a tree: procfs settings state no size either. The copy
    // takes the source directory's read-only permissions, so only root can
    // fill it.
    const std::string kernel_tree = "/proc/sys/fs/inotify";
    if (::geteuid() == 0 && std::filesystem::is_directory(kernel_tree)) {
        EXPECT_TRUE(directory_copy(kernel_tree, "kernel_tree"));
        std::filesystem::permissions(at("kernel_tree"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(kernel_tree)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            EXPECT_EQ(read_file("kernel_tree/" + entry.path().filename().string()), bytes)
                << entry.path();
            ++files;
        }
        EXPECT_GT(files, 0);
    }

    // What a copy refuses stays as it was: an existing FIFO or dangling link
    // at the target is neither opened nor written through.
    EXPECT_FALSE(file_copy("file.txt", "fifo"));
    EXPECT_FALSE(file_copy("file.txt", "dangling"));
    EXPECT_FALSE(present("missing"));
    EXPECT_FALSE(file_copy("fifo", "fifo_copy"));
    EXPECT_FALSE(present("fifo_copy"));
}

TEST_F(FileOpsTest, DirectoryDeleteRemovesTheTreeButNotWhatLinksLeadTo) {
    make_dir("outside");
    write_file("outside/keep", "keep");
    make_dir("doomed");
    make_dir("doomed/deep");
    write_file("doomed/deep/f", "f");
    make_symlink(at("outside"), "doomed/out");
    make_symlink(at("outside/keep"), "doomed/deep/keep");
    EXPECT_TRUE(directory_delete("doomed/"));
    EXPECT_FALSE(present("doomed"));
    EXPECT_EQ(read_file("outside/keep"), "keep");

    // A link to a directory goes, its directory stays.
    EXPECT_TRUE(directory_delete("link_dir"));
    EXPECT_FALSE(present("link_dir"));
    EXPECT_EQ(read_file("sub/inner.txt"), "inner");
}

} // namespace
} // namespace about
