#include "fs_fixture.h"
#include "support/fresh_process.h"
#include "util/fs/file_ops.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace about {
namespace {

using test::FsTree;

// The operations resolve relative paths against the working directory, the helpers against root_.
// With both set to the same place, "sub" given to an operation and at("sub") name one entry.
class FileOpsTest : public FsTree {
  protected:
    // The order matters: the base class creates root_, build_tree() fills it, and go_to("") then
    // enters it. The base class saves the former working directory beforehand and returns to it in
    // TearDown.
    void SetUp() override {
        FsTree::SetUp();
        build_tree();
        go_to("");
    }

    // Gives the text stored in the link, not resolved, so that a relative link and an absolute one
    // to the same file can be told apart. read_symlink throws if the path is not a link.
    std::string link_content(const std::string& relative) const {
        return std::filesystem::read_symlink(at(relative)).string();
    }

    // symlink_status does not follow the link, so a dangling link counts as well.
    bool is_link(const std::string& relative) const {
        return std::filesystem::is_symlink(std::filesystem::symlink_status(at(relative)));
    }

    // Reads the entry itself through lstat. The mask 07777 drops the file type and keeps the
    // permissions along with the set-user-ID, set-group-ID and sticky bits, which the setuid test
    // depends on.
    mode_t mode_of(const std::string& relative) const {
        struct stat st {};
        EXPECT_EQ(::lstat(at(relative).c_str(), &st), 0) << relative;
        return st.st_mode & 07777;
    }

    // The regular files below a directory (links not followed) that hold the
    // bytes.
    std::vector<std::string> files_holding(const std::string& relative,
                                           const std::string& bytes) const {
        std::vector<std::string> found;
        std::error_code ec;
        // Errors go to ec and end the walk, so a directory that does not exist gives an empty
        // result instead of an exception. That happens when a copy fails before it has made its
        // target.
        for (auto it = std::filesystem::recursive_directory_iterator(at(relative), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Cuts off the root and the slash after it, since read_file() adds them again:
            // "<root>/copy0/file" becomes "copy0/file".
            const std::string path = it->path().string().substr(root_.size() + 1);
            // is_regular_file() follows links, so the test for a link must stand beside it.
            // Without it, a link correctly copied as a link would be reported for the bytes of the
            // file it leads to.
            if (it->is_regular_file() && !it->is_symlink() && read_file(path) == bytes) {
                found.push_back(path);
            }
        }
        return found;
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
    // Most targets lie below "n", which does not exist. An operation that made the target's
    // parents before refusing would leave "n" behind and fail the comparison of snapshots.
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
    // Taken after the extra entries are made, and shared by all cases: a case that changes the
    // tree also makes the ones after it fail, so the first failure reported is the one to look at.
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
    // Inside the jail this link leads to the jail itself. The snapshots record only its text and
    // do not follow it to the machine's real root.
    make_symlink("/", "jail/to_root");
    const auto before = snapshot();
    // Empties the stdio buffers before the fork; otherwise parent and child would each print what
    // is still held in them.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // chroot does not move the working directory. Without the chdir, "." and "to_root" would
        // still be looked up outside the jail.
        if (::chroot(at("jail").c_str()) != 0 || ::chdir("/") != 0) {
            // 77 tells the parent that the jail could not be set up, apart from 0 for success and
            // 1 for a failed check. _exit ends the child here, so it never returns to the test
            // runner or reaches TearDown, which would remove the tree under the parent.
            _exit(77);
        }
        for (const std::string root : {"/", "//", "/.", "/tmp/..", "to_root", "", "."}) {
            EXPECT_FALSE(directory_delete(root)) << root;
            EXPECT_FALSE(directory_copy(root, "/tmp/copy")) << root;
        }
        // _exit does not flush stdio, so messages of failed checks would be lost without this.
        std::fflush(nullptr);
        // Failures recorded in the child stay in its own memory. The exit status is how the parent
        // learns of them.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Not true if a signal killed the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot change the root directory here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Looks at the jail from outside: "jail/keep" must still be there, and no "jail/tmp/copy" may
    // have appeared.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FileOpsTest, CreatingOperationsMakeTheTargetsParents) {
    struct Case {
        const char* what;
        std::function<bool()> op;
        std::string target;
        std::string kind;
    };
    // The cases share one tree and run in this order. directory_rename moves "sub" away, so
    // directory_copy, which needs it as its source, has to come first.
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
        // A snapshot describes an entry as its kind, followed by the content for links and files:
        // "link:sub" cut to four characters gives "link". For a missing target, operator[] yields
        // an empty text, so the check fails without throwing.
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
    // The root is put in front and the rest is kept as given: the "./" in the middle is not tidied
    // away.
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
    // Both measures follow links, so "link_file" gives the 5 bytes of "file.txt". A directory, a
    // missing path and a dangling link give 0 for both, while a FIFO has one name and no size.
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
    // The total is 39: 5 each for "file.txt", "link_file" and "sub/inner.txt", 12 each for
    // "hard_a" and "hard_b". Starting at "sub" gives the same, because "sub/up" leads to the root
    // and so to everything else. A path that is not a directory gives 0.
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
    // Paths are compared by the file they lead to, not by their text. Both must lead to something,
    // so even two equal texts do not match when the path is missing or dangling.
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
    // A directory contains itself, and the path asked about need not exist. "subway" shows that a
    // common beginning of the text is not enough. "/" contains nothing, not even itself.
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
    // A rename onto the same entry reports success however the target is spelled. For directories
    // it must not be taken as a move into an existing directory, which would give "sub/sub".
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
    // A rename replaces an existing file, whereas file_copy refuses to. The steps below build on
    // each other: "file.txt" holds "other" from here on.
    EXPECT_TRUE(file_rename("other", "file.txt"));
    EXPECT_FALSE(present("other"));
    EXPECT_EQ(read_file("file.txt"), "other");

    // A target that is an existing directory receives the file under its own name.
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

    // Deletes the link itself; the file it leads to keeps its content.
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
    // ends with the source directory's read-only permissions.
    const std::string kernel_tree = "/proc/sys/fs/inotify";
    if (std::filesystem::is_directory(kernel_tree)) {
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

// The owner of a tree swaps a file with a link to a file that only the
// copier may read, and a directory with a link to such a directory, while the
// copy runs: whatever each entry is when the copy meets it, a link is copied
// as a link and nothing is read through one.
TEST_F(FileOpsTest, CopiesNeverReadThroughALinkSwappedInMidCopy) {
    // Only the files outside "S" hold the text "secret". A regular file with that text in a copy
    // can therefore only have been read through one of the links.
    write_file("secret", "secret");
    make_dir("secret_dir");
    write_file("secret_dir/f", "secret");
    make_dir("S");
    write_file("S/file", "plain");
    make_symlink(at("secret"), "S/file_link");
    make_dir("S/dir");
    write_file("S/dir/f", "plain");
    make_symlink(at("secret_dir"), "S/dir_link");

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const auto swap = [&](const std::string& a, const std::string& b) {
            ::renameat2(AT_FDCWD, at(a).c_str(), AT_FDCWD, at(b).c_str(), RENAME_EXCHANGE);
        };
        // RENAME_EXCHANGE swaps two names in one step, so neither is ever absent: the copy meets
        // either the plain entry or the link. No ASSERT may stand between here and join(), because
        // returning early would destroy a running thread object and end the program.
        while (!stop.load()) {
            swap("S/file", "S/file_link");
            swap("S/dir", "S/dir_link");
        }
    });
    std::vector<std::string> leaked;
    for (int run = 0; run < 300 && leaked.empty(); ++run) {
        // A copy may fail where an entry changes under it; it must not leak.
        std::string target = std::to_string(run);
        target.insert(0, "copy"); // "D" + text trips a false -Wrestrict of GCC 12 at -O3
        // Each run copies to a fresh name, "copy0", "copy1" and so on, so files left by an earlier
        // run do not get in the way.
        directory_copy("S", target);
        leaked = files_holding(target, "secret");
    }
    // Must come before join(), or the swapper would loop forever.
    stop = true;
    swapper.join();
    EXPECT_EQ(leaked, std::vector<std::string>{}) << "read through a link";
}

// A copy keeps the set-user-ID and set-group-ID bits only where it keeps the
// source's owner and group: the caller's copy of another user's program must
// not run with the caller's rights.
TEST_F(FileOpsTest, CopiesKeepSetuidAndSetgidOnlyWithTheSourcesOwnerAndGroup) {
    make_dir("tree");
    write_file("tree/prog", "#!/bin/sh\n");
    // 06755 is set-user-ID (04000) and set-group-ID (02000) on top of 0755.
    ASSERT_EQ(::chmod(at("tree/prog").c_str(), 06755), 0);
    ASSERT_TRUE(file_copy("tree/prog", "same/prog"));
    EXPECT_EQ(mode_of("same/prog"), 06755u) << "the copy has the source's owner and group";

    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    struct Case {
        uid_t owner;
        gid_t group;
    };
    // Has to differ from the caller's own group, so 0 is used where that group is already 65534.
    const gid_t other_group = ::getegid() == 65534 ? 0 : 65534;
    // Another owner, another group, then both. One difference is enough to drop both bits: 06755
    // becomes 0755 in every case.
    const std::vector<Case> cases = {{65534, ::getegid()}, {0, other_group}, {65534, other_group}};
    for (const auto& c : cases) {
        SCOPED_TRACE("source owner " + std::to_string(c.owner) + ", group " +
                     std::to_string(c.group));
        ASSERT_EQ(::chown(at("tree/prog").c_str(), c.owner, c.group), 0);
        // Must follow the chown, which clears these bits on an executable file. In the other order
        // the source would have none left to lose.
        ASSERT_EQ(::chmod(at("tree/prog").c_str(), 06755), 0);
        ASSERT_TRUE(file_copy("tree/prog", "file_copy/prog"));
        EXPECT_EQ(mode_of("file_copy/prog"), 0755u);
        ASSERT_TRUE(directory_copy("tree", "tree_copy"));
        EXPECT_EQ(mode_of("tree_copy/prog"), 0755u);
        // Both copies go, so that the next case can use the same target names.
        EXPECT_TRUE(directory_delete("file_copy"));
        EXPECT_TRUE(directory_delete("tree_copy"));
    }
}

TEST_F(FileOpsTest, DirectoryDeleteRemovesTheTreeButNotWhatLinksLeadTo) {
    make_dir("outside");
    write_file("outside/keep", "keep");
    make_dir("doomed");
    make_dir("doomed/deep");
    write_file("doomed/deep/f", "f");
    // One link to a directory and one to a file, at different depths: deleting must remove the
    // links without going through them.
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

// Gives every directory below the tree its owner's rights back, so that the
// tree can be removed whoever made it read-only.
void open_up(const std::string& root) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory() && !it->is_symlink()) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
}

// As cp -r, an ordinary user copies a tree of read-only directories whole, and
// each copy ends with its source's mode. A copy that stops part-way leaves its
// directories writable for their owner, so that the user can remove it. Run as
// an ordinary user (root, whom no mode stops, becomes nobody for it).
TEST_F(FileOpsTest, ReadOnlyDirectoriesAreCopiedWholeAndKeepTheirModes) {
    test::in_fresh_process([&] {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(root_.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::setgroups(0, nullptr), 0);
            ASSERT_EQ(::setgid(65534), 0);
            ASSERT_EQ(::setuid(65534), 0);
        }
        ::umask(022);
        make_dir("ro");
        write_file("ro/f", "f");
        make_dir("ro/sub");
        write_file("ro/sub/g", "g");
        make_dir("ro/empty");
        make_dir("ro/open");
        const std::vector<std::pair<std::string, mode_t>> modes = {
            {"ro/sub", 0500}, {"ro/empty", 0555}, {"ro/open", 0755}, {"ro", 0555}};
        for (const auto& [dir, mode] : modes) {
            ASSERT_EQ(::chmod(at(dir).c_str(), mode), 0) << dir;
        }
        EXPECT_TRUE(directory_copy("ro", "copy"));
        EXPECT_EQ(read_file("copy/f"), "f");
        EXPECT_EQ(read_file("copy/sub/g"), "g");
        for (const auto& [dir, mode] : modes) {
            EXPECT_EQ(mode_of("copy" + dir.substr(2)), mode) << dir;
        }

        // A FIFO stops the copy below read-only directories; whatever the copy
        // finished before, the user can remove what it made.
        make_dir("stops");
        make_dir("stops/a");
        make_dir("stops/a/done");
        write_file("stops/a/done/f", "f");
        make_dir("stops/a/deep");
        make_fifo("stops/a/deep/fifo");
        make_dir("stops/z");
        for (const char* dir : {"stops/a/done", "stops/a/deep", "stops/a", "stops/z", "stops"}) {
            ASSERT_EQ(::chmod(at(dir).c_str(), 0555), 0) << dir;
        }
        EXPECT_FALSE(directory_copy("stops", "partial"));
        for (const char* dir :
             {"partial", "partial/a", "partial/a/done", "partial/a/deep", "partial/z"}) {
            if (present(dir)) {
                EXPECT_EQ(mode_of(dir), 0755u) << dir;
            }
        }
        EXPECT_TRUE(directory_delete("partial"));
        EXPECT_FALSE(present("partial"));
        open_up(root_);
    });
}

// A copy keeps the holes of a sparse file and takes no room for them, as cp
// does: a file of holes fits a filesystem far smaller than its length.
TEST_F(FileOpsTest, CopiesKeepTheHolesOfSparseFiles) {
    constexpr off_t length = 8 << 20;
    const auto bytes_of = [this](const std::string& relative) {
        std::ifstream in(at(relative), std::ios::binary);
        std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<off_t> data; // where a short run of data stands
    };
    const std::vector<Case> cases = {
        {"only_a_hole", {}},
        {"data_then_a_trailing_hole", {0}},
        {"a_hole_then_data_at_the_end", {length - 4}},
        {"data_between_holes", {length / 3, 2 * (length / 3)}},
    };
    make_dir("holes");
    for (const auto& c : cases) {
        const int fd = ::open(at(std::string("holes/") + c.name).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(::ftruncate(fd, length), 0);
        for (const off_t at_offset : c.data) {
            ASSERT_EQ(::pwrite(fd, "data", 4, at_offset), 4);
        }
        ASSERT_EQ(::close(fd), 0);
    }
    struct stat probe {};
    ASSERT_EQ(::stat(at("holes/only_a_hole").c_str(), &probe), 0);
    if (probe.st_blocks != 0) {
        GTEST_SKIP() << "the file system here keeps no holes";
    }
    ASSERT_TRUE(directory_copy("holes", "tree_copy"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string("holes/") + c.name;
        ASSERT_TRUE(file_copy(source, std::string("file_copy/") + c.name));
        struct stat original {};
        ASSERT_EQ(::stat(at(source).c_str(), &original), 0);
        const std::string bytes = bytes_of(source);
        for (const char* copied : {"file_copy/", "tree_copy/"}) {
            const std::string copy = copied + std::string(c.name);
            struct stat made {};
            ASSERT_EQ(::stat(at(copy).c_str(), &made), 0);
            EXPECT_EQ(made.st_size, length) << copy;
            EXPECT_LE(made.st_blocks, original.st_blocks) << copy << ": the holes were filled";
            EXPECT_TRUE(bytes_of(copy) == bytes) << copy << " differs from its source";
        }
    }
}

// Copying into a target whose directories are links (a dotfiles layout, a
// build folder on another disk) merges through them, as copy() does; a link
// that leads back into the source does not make the tree copy into itself.
TEST_F(FileOpsTest, CopiesMergeThroughLinkedDirectoriesAtTheTarget) {
    make_dir("S");
    write_file("S/top", "top");
    make_dir("S/build");
    write_file("S/build/x", "x");
    // Deeper than the copy keeps descriptors open for, so it climbs back.
    std::string deep = "S/build";
    for (int level = 0; level < 20; ++level) {
        deep += "/d";
        make_dir(deep);
    }
    write_file(deep + "/bottom", "bottom");
    make_dir("T");
    make_dir("disk");
    make_symlink("../disk", "T/build");

    ASSERT_TRUE(directory_copy("S", "T"));
    EXPECT_TRUE(is_link("T/build"));
    EXPECT_EQ(read_file("T/top"), "top");
    EXPECT_EQ(read_file("disk/x"), "x");
    EXPECT_EQ(read_file("disk" + deep.substr(7) + "/bottom"), "bottom");

    // Links that lead into the source, or above it, so that a directory
    // below them is the source.
    make_dir("U");
    make_symlink(at("S"), "U/build");
    make_dir("V");
    make_symlink(root_, "V/build");
    make_dir("S/build/S");
    const auto source_entries = [this] {
        auto entries = snapshot();
        std::erase_if(entries, [](const auto& entry) { return entry.first.rfind("S/", 0) != 0; });
        return entries;
    };
    const auto before = source_entries();
    for (const char* target : {"U", "V"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(directory_copy("S", target));
        EXPECT_EQ(source_entries(), before) << "the copy wrote into its own source";
    }
}

// In a sticky folder that everyone may write to, the copy follows a link only
// where it is the caller's or the folder owner's: another user's link there
// could lead the caller's copy anywhere.
TEST_F(FileOpsTest, CopiesFollowNoOtherUsersLinkInASharedFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a link to another user needs root";
    }
    make_dir("S");
    make_dir("S/build");
    write_file("S/build/x", "x");
    struct Case {
        const char* name;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    };
    const std::vector<Case> cases = {
        {"another_users_link_in_a_sticky_folder", 01777, 0, 65534, false},
        {"the_callers_own_link", 01777, 0, 0, true},
        {"a_link_of_the_folders_owner", 01777, 65534, 65534, true},
        {"another_users_link_in_a_folder_without_the_sticky_bit", 0777, 0, 65534, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("shared_") + c.name;
        const std::string disk = std::string("disk_") + c.name;
        make_dir(folder);
        make_dir(disk);
        ASSERT_EQ(::chown(at(folder).c_str(), c.folder_owner, 0), 0);
        ASSERT_EQ(::chmod(at(folder).c_str(), c.folder_mode), 0);
        make_symlink(at(disk), folder + "/build");
        ASSERT_EQ(::lchown(at(folder + "/build").c_str(), c.link_owner, 0), 0);
        EXPECT_EQ(directory_copy("S", folder), c.followed);
        EXPECT_EQ(present(disk + "/x"), c.followed);
        EXPECT_TRUE(is_link(folder + "/build"));
    }
}

} // namespace
} // namespace about
