/*
 * Pins down how paths are normalised, how ${NAME} references are expanded, what counts as an
 * existing file or directory, how links are resolved, and how the working and temporary
 * directories are reported. The tests run in the tree that FsTree provides and, where relative
 * input matters, first call go_to so that expected text can be built from root_. Most of them loop
 * over a table and print the input of a failing case. The working directory and the environment
 * are shared by the whole process, so a test has to set both before it calls the functions under
 * test.
 */
#include "fs_fixture.h"
#include "util/fs/path.h"

#include <optional>
#include <string>
#include <vector>

namespace about {
namespace {

using test::FsTree;

class PathTest : public FsTree {};

TEST_F(PathTest, NormaliseAndDirectoryForms) {
    go_to("");
    struct Case {
        std::string in, normalised, directory;
    };
    // Only the text is edited: "." and ".." stay, since dropping "a/.." would be wrong if a were a
    // link. Exactly two leading slashes before a name survive, while "//" alone and "///a" shrink
    // to one. The last input is given its length, 9, because the literal would otherwise end at
    // the NUL; the path is cut there.
    const std::vector<Case> cases = {
        {"", root_, root_ + "/"},
        {"/", "/", "/"},
        {"//", "/", "/"},
        {"/a//b///", "/a/b", "/a/b/"},
        {"/a/b", "/a/b", "/a/b/"},
        {"x/./y", root_ + "/x/./y", root_ + "/x/./y/"},
        {"a/../b", root_ + "/a/../b", root_ + "/a/../b/"},
        {"a//b/", root_ + "/a/b", root_ + "/a/b/"},
        {".", root_ + "/.", root_ + "/./"},
        {"//net/share", "//net/share", "//net/share/"},
        {"///a", "/a", "/a/"},
        {std::string("/cut\0here", 9), "/cut", "/cut/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_normalize(c.in), c.normalised) << "[" << c.in << "]";
        EXPECT_EQ(path_directory_form(c.in), c.directory) << "[" << c.in << "]";
    }
}

TEST_F(PathTest, NormaliseExpandsReferencesFirst) {
    // The value brings a double slash and a trailing one, so the expanded text is root_ +
    // "//sub//x". Both runs collapse only if expansion comes before the clean-up.
    set_env("ABOUT_T_BASE", root_ + "//sub/");
    EXPECT_EQ(path_normalize("${ABOUT_T_BASE}/x"), root_ + "/sub/x");
}

TEST_F(PathTest, RemovedWorkingDirectoryFailsEveryPath) {
    make_dir("gone");
    go_to("gone");
    ASSERT_EQ(::rmdir(at("gone").c_str()), 0);
    EXPECT_EQ(path_normalize("x"), "");
    // Absolute paths fail too, although they do not depend on the working directory, and so does
    // the check for "/" below.
    EXPECT_EQ(path_normalize("/etc"), "");
    EXPECT_EQ(path_directory_form(""), "");
    EXPECT_FALSE(directory_exists("/"));
    EXPECT_EQ(directory_get_current(), "");
}

TEST_F(PathTest, ExpandReferences) {
    set_env("ABOUT_T_X", "1");
    set_env("ABOUT_T_Y", "2");
    set_env("ABOUT_T_E", "");
    // Unset differs from empty: a reference to an unset name stays in the text, while an empty
    // value removes it.
    set_env("ABOUT_T_U", std::nullopt);
    set_env("ABOUT_T_A", "${ABOUT_T_B}");
    set_env("ABOUT_T_B", "z");
    // Used as "$${ABOUT_T_BRACE}": the value lands behind the first "$", which gives
    // "${ABOUT_T_X}", and that expands to 1.
    set_env("ABOUT_T_BRACE", "{ABOUT_T_X}");
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"a${ABOUT_T_X}b", "a1b"},
        {"a${ABOUT_T_E}b", "ab"},
        {"a${ABOUT_T_U}b", "a${ABOUT_T_U}b"},
        {"${ABOUT_T_U}${ABOUT_T_Y}", "${ABOUT_T_U}2"},
        {"${ABOUT_T_A}", "z"},
        {"${ABOUT_T_X}${ABOUT_T_X}/${ABOUT_T_X}", "11/1"},
        {"${ABOUT_T_X", "${ABOUT_T_X"},
        {"$ABOUT_T_X/${}", "$ABOUT_T_X/${}"},
        {"$", "$"},
        {"", ""},
        // A value may complete a reference with the text before it.
        {"$${ABOUT_T_BRACE}", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_expand(c.in), c.out) << "[" << c.in << "]";
    }
}

TEST_F(PathTest, SelfReferringValuesStop) {
    // Expansion must end even when a value leads back to itself. The checks accept however many
    // rounds were made.
    set_env("ABOUT_T_SELF", "${ABOUT_T_SELF}");
    set_env("ABOUT_T_GROW", "x${ABOUT_T_GROW}");
    set_env("ABOUT_T_DOUBLE", "${ABOUT_T_DOUBLE}${ABOUT_T_DOUBLE}");
    set_env("ABOUT_T_P", "${ABOUT_T_Q}");
    set_env("ABOUT_T_Q", "${ABOUT_T_P}");
    EXPECT_EQ(path_expand("${ABOUT_T_SELF}"), "${ABOUT_T_SELF}");

    const std::string grown = path_expand("${ABOUT_T_GROW}");
    // The reference is 15 characters long and each replacement puts one more x before it, so
    // everything ahead of the last 15 characters must be x.
    EXPECT_EQ(grown, std::string(grown.size() - 15, 'x') + "${ABOUT_T_GROW}");
    EXPECT_GT(grown.size(), 15u);

    const std::string doubled = path_expand("${ABOUT_T_DOUBLE}");
    // find_first_not_of takes its argument as a set of characters, so this shows that nothing
    // foreign got in, whatever the number of copies.
    EXPECT_EQ(doubled.find_first_not_of("${ABOUT_T_DOUBLE}"), std::string::npos);

    const std::string cycle = path_expand("<${ABOUT_T_P}>");
    // P and Q take turns, so the name left at the end depends on whether the number of
    // replacements was even or odd.
    EXPECT_TRUE(cycle == "<${ABOUT_T_P}>" || cycle == "<${ABOUT_T_Q}>") << cycle;
}

TEST_F(PathTest, ExistenceOnTheFixtureTree) {
    build_tree();
    go_to("");
    struct Case {
        std::string path;
        bool file, directory;
        std::string existing;
    };
    // Links are judged by their target but keep their own name in the result: sub/up is a
    // directory and comes back as sub/up/. A directory gains a trailing slash, with or without one
    // in the input, and a path that is neither kind gives an empty string.
    const std::vector<Case> cases = {
        {"file.txt", true, false, at("file.txt")},
        {"sub", false, true, at("sub/")},
        {"sub/", false, true, at("sub/")},
        {"fifo", true, false, at("fifo")},
        {"link_file", true, false, at("link_file")},
        {"link_dir", false, true, at("link_dir/")},
        {"sub/up", false, true, at("sub/up/")},
        {"dangling", false, false, ""},
        {"missing", false, false, ""},
        {"file.txt/x", false, false, ""},
        {"hard_b", true, false, at("hard_b")},
        {"", false, true, root_ + "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_exists(c.path), c.file) << c.path;
        EXPECT_EQ(directory_exists(c.path), c.directory) << c.path;
        EXPECT_EQ(path_existing(c.path), c.existing) << c.path;
    }
}

TEST_F(PathTest, Resolved) {
    build_tree();
    go_to("");
    struct Case {
        std::string path, resolved;
    };
    // Here links are replaced by their targets, and names that do not exist are still worked out
    // as text: in sub/nope/../x the ".." cancels nope. The trailing slash marks an existing
    // directory, so missing/a/b gets none.
    const std::vector<Case> cases = {
        {"link_dir", at("sub/")},           {"link_dir/inner.txt", at("sub/inner.txt")},
        {"link_file", at("file.txt")},      {"sub/../file.txt", at("file.txt")},
        {"sub/up/sub/./", at("sub/")},      {"sub/nope/../x", at("sub/x")},
        {"missing/a/b", at("missing/a/b")}, {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_resolved(c.path), c.resolved) << c.path;
    }
}

TEST_F(PathTest, WorkingDirectory) {
    build_tree();
    go_to("");
    EXPECT_EQ(directory_get_current(), root_ + "/");
    EXPECT_FALSE(directory_set_current("file.txt"));
    EXPECT_FALSE(directory_set_current("missing"));
    // The two refused changes must leave the working directory where it was.
    EXPECT_EQ(directory_get_current(), root_ + "/");
    EXPECT_TRUE(directory_set_current("link_dir/"));
    // Entered through link_dir, but reported under the real name of the directory.
    EXPECT_EQ(directory_get_current(), root_ + "/sub/");
    EXPECT_TRUE(directory_set_current("/"));
    EXPECT_EQ(directory_get_current(), "/");
}

TEST_F(PathTest, TemporaryDirectoryTakesTheFirstSetVariable) {
    go_to("");
    using Env = std::optional<std::string>;
    struct Case {
        Env tmpdir, tmp, temp, tempdir;
        std::string expected;
    };
    // TMPDIR goes before TMP, and TMP before the other two. The value is normalised like any path,
    // so "rel" lands below the working directory. In the last row an empty TMPDIR still counts as
    // set: it hides TMP and gives the working directory.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/tmp/"},
        {std::nullopt, "/var/t", "/no", "/no", "/var/t/"},
        {"/a//b/", "/no", std::nullopt, std::nullopt, "/a/b/"},
        {std::nullopt, std::nullopt, std::nullopt, "/last", "/last/"},
        {std::nullopt, std::nullopt, "rel", std::nullopt, root_ + "/rel/"},
        {"", "/no", std::nullopt, std::nullopt, root_ + "/"},
    };
    for (const auto& c : cases) {
        // All four are set or unset for each row, so nothing from the row before or from the
        // caller's environment can decide the result.
        set_env("TMPDIR", c.tmpdir);
        set_env("TMP", c.tmp);
        set_env("TEMP", c.temp);
        set_env("TEMPDIR", c.tempdir);
        EXPECT_EQ(directory_get_temporary(), c.expected);
    }
}

} // namespace
} // namespace about
