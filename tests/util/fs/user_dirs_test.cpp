/*
 * Checks the lookup of a user's music, desktop and similar directories from .config/user-dirs.dirs
 * below HOME. The fixture makes a home and a separate working directory and points HOME at the
 * first; a test then writes the settings text and calls a lookup, which reads the file afresh,
 * expands the value like shell words, creates the directory and returns its path with a trailing
 * slash. With no usable entry the working directory comes back instead. The one case that could
 * block, a FIFO in place of the file, is run in a child process with a time limit.
 */
#include "fs_fixture.h"
#include "util/fs/user_dirs.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace about {
namespace {

using test::FsTree;

// home and work are kept apart so that a result shows where it came from: below home through HOME,
// below work through a relative value or the fallback.
class UserDirsTest : public FsTree {
  protected:
    void SetUp() override {
        FsTree::SetUp();
        make_dir("home");
        make_dir("home/.config");
        make_dir("work");
        go_to("work");
        home_ = at("home");
        set_env("HOME", home_);
    }

    // Replaces the whole file, so a case in a loop never sees the lines of the one before.
    void settings(const std::string& text) { write_file("home/.config/user-dirs.dirs", text); }

    std::string home_;
};

TEST_F(UserDirsTest, RepeatedKeysLastOneWinsAndIsCreated) {
    settings("XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_MUSIC_DIR=\"$HOME/Songs\"\n");
    EXPECT_EQ(user_directory_music(), home_ + "/Songs/");
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/Songs"));
    // Every line with the key is taken in turn, so the earlier one is made too.
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/Music"));
    // Only lines with the requested key have an effect; the desktop line between them creates
    // nothing.
    EXPECT_FALSE(present("home/Desktop"));
}

TEST_F(UserDirsTest, ValuesAreExpandedLikeShellWords) {
    // Two blanks, to tell quoted from unquoted use: within double quotes both stay, outside them
    // the value is split into words that are joined again by one blank.
    set_env("ABOUT_T_SPACED", "a  b");
    set_env("ABOUT_T_UNSET", std::nullopt);
    set_env("ABOUT_T_BRACED", "${HOME}"); // a value is not expanded again
    struct Case {
        std::string value;
        std::string expected; // "~" stands for HOME, "." for the working directory
    };
    // Single quotes and a backslash keep "$" literal, so such a value does not start with "/" and
    // lands below the working directory. An unset name vanishes, whereas path_expand leaves it in
    // place. Forms other than a plain name, such as $1, ${A:-x} and a lone "$", stay as written,
    // and an unclosed quote runs to the end of the line.
    const std::vector<Case> cases = {
        {"\"$HOME/Desktop\"", "~/Desktop/"},
        {"\"${HOME}/braced/\"", "~/braced/"},
        {"$HOME/plain", "~/plain/"},
        {"$HOME/with\\ space", "~/with space/"},
        {"\"$HOME/dq \\\"x\\\"\"", "~/dq \"x\"/"},
        {"'$HOME/single'", "./$HOME/single/"},
        {"'${HOME}/single'", "./${HOME}/single/"},
        {"\\${HOME}/escaped", "./${HOME}/escaped/"},
        {"\"$ABOUT_T_BRACED/from a value\"", "./${HOME}/from a value/"},
        {"\"$HOME\"/'q'\"uo\"ted", "~/quoted/"},
        {"\"$HOME/$ABOUT_T_SPACED\"", "~/a  b/"},
        {"$HOME/$ABOUT_T_SPACED", "~/a b/"},
        {"${ABOUT_T_UNSET}rel", "./rel/"},
        {"$HOME/$1/${A:-x}/$", "~/$1/${A:-x}/$/"},
        {"  $HOME/blanks   joined  ", "~/blanks joined/"},
        {"\"$HOME/unclosed", "~/unclosed/"},
        {"\"\"", "./"},
        {"", "./"},
    };
    for (const auto& c : cases) {
        settings("XDG_PICTURES_DIR=" + c.value + "\n");
        std::string expected = c.expected;
        if (expected[0] == '~') {
            expected = home_ + expected.substr(1);
        } else {
            // Drops the "./" and keeps the rest: "./rel/" becomes work/rel/, and "./" alone
            // becomes work/.
            expected = at("work") + "/" + expected.substr(2);
        }
        EXPECT_EQ(user_directory_pictures(), expected) << c.value;
        EXPECT_TRUE(std::filesystem::is_directory(expected)) << c.value;
    }
}

TEST_F(UserDirsTest, CommandsInValuesAreNeverRun) {
    // One command is quoted and one is not, since the two take different ways through the word
    // splitting. Both must come back as plain text in the directory's name.
    settings("XDG_VIDEOS_DIR=\"$HOME/$(touch ran1)\"\n"
             "XDG_DOWNLOAD_DIR=$HOME/`touch ran2`\n");
    EXPECT_EQ(user_directory_videos(), home_ + "/$(touch ran1)/");
    EXPECT_EQ(user_directory_downloads(), home_ + "/`touch ran2`/");
    // A command that did run would leave its file in the working directory, which is work; home is
    // checked as well.
    for (const char* ran : {"work/ran1", "work/ran2", "home/ran1", "home/ran2"}) {
        EXPECT_FALSE(present(ran)) << ran;
    }
}

TEST_F(UserDirsTest, FileForms) {
    struct Case {
        std::string file;
        std::string expected; // relative to the tree's root
    };
    // The carriage return must not end up in the name, the last line needs no newline, and a
    // leading "export" is skipped. A line that has the key but no "=" is passed over, and the
    // search goes on to the next.
    const std::vector<Case> cases = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/crlf\"\r\nXDG_DESKTOP_DIR=x\r\n", "home/crlf/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/no-newline\"", "home/no-newline/"},
        {"export XDG_DOCUMENTS_DIR=\"$HOME/exported\"\n", "home/exported/"},
        {"XDG_DOCUMENTS_DIR\nXDG_DOCUMENTS_DIR=\"$HOME/after-short\"\n", "home/after-short/"},
        {"XDG_DESKTOP_DIR=\"$HOME/other\"\n", "work/"},
        {"", "work/"},
    };
    for (const auto& c : cases) {
        settings(c.file);
        EXPECT_EQ(user_directory_documents(), at(c.expected)) << c.file;
    }
}

TEST_F(UserDirsTest, WithoutSettingsFileTheWorkingDirectory) {
    // SetUp makes home/.config but puts no file in it, so each lookup falls back.
    for (const auto& get : {user_directory_desktop, user_directory_documents,
                            user_directory_downloads, user_directory_music, user_directory_pictures,
                            user_directory_videos, user_directory_public_share}) {
        EXPECT_EQ(get(), at("work/"));
    }
}

// HOME is a variable's value: a home directory whose name holds "${" is
// taken as it is named, not expanded into another directory's settings.
TEST_F(UserDirsTest, HomeIsNotExpandedAgain) {
    // The decoy: if HOME were expanded once more, its last part would turn into "home", this file
    // would be read, and the result would be Other instead of Music.
    settings("XDG_MUSIC_DIR=\"$HOME/Other\"\n");
    make_dir("${ABOUT_T_HOME}");
    make_dir("${ABOUT_T_HOME}/.config");
    write_file("${ABOUT_T_HOME}/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    set_env("ABOUT_T_HOME", "home");
    set_env("HOME", at("${ABOUT_T_HOME}"));
    EXPECT_EQ(user_directory_music(), at("${ABOUT_T_HOME}/Music/"));
    EXPECT_FALSE(present("home/Other"));
}

// user_directory_music() in a child process, so that a call that never
// returns fails the test instead of stalling it: "(stalled)" after 5 s.
std::string music_in_child() {
    int ends[2];
    if (::pipe(ends) != 0) {
        return "(no pipe)";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::alarm(5);
        const std::string directory = user_directory_music();
        // The status is 0 only if the whole path went into the pipe in one write. Leaving by _exit
        // keeps the child from running exit handlers and flushing buffers it inherited from the
        // test process.
        const bool sent = ::write(ends[1], directory.data(), directory.size()) ==
                          static_cast<ssize_t>(directory.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    std::string got;
    char buffer[256];
    // Reading ends when no write end is open any more, which is why the parent closes its own copy
    // first. A child killed by the alarm closes its end too, so the loop cannot outlast it.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // SIGALRM ends the child without a normal exit, so WIFEXITED is false and whatever was read is
    // dropped.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got : "(stalled)";
}

TEST_F(UserDirsTest, OnlyARegularFileIsRead) {
    // A FIFO would stall the open until some writer came; a directory or a
    // dangling link gives no value either. A link to a settings file is read.
    write_file("real.dirs", "XDG_MUSIC_DIR=\"$HOME/Linked\"\n");
    // Hides the fixture's settings() within this test: here the name is the path at which each
    // kind of entry is put.
    const std::string settings = "home/.config/user-dirs.dirs";
    struct Case {
        std::string kind;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fifo", "work/"}, {"dir", "work/"}, {"dangling", "work/"}, {"link", "home/Linked/"}};
    for (const auto& c : cases) {
        // Clears what the previous round left, since a FIFO, directory or link cannot be made over
        // an existing name. A link is removed itself, not its target.
        std::filesystem::remove_all(at(settings));
        if (c.kind == "fifo") {
            make_fifo(settings);
        } else if (c.kind == "dir") {
            make_dir(settings);
        } else {
            // The target is absolute, so it does not depend on the directory the link is in. For
            // "dangling" it names an entry that was never made.
            make_symlink(at(c.kind == "link" ? "real.dirs" : "missing"), settings);
        }
        EXPECT_EQ(music_in_child(), at(c.expected)) << c.kind;
    }
}

TEST_F(UserDirsTest, KindsAndKeys) {
    // Each directory is named after the number that should select its key, so kind 2 has to find
    // the download line and return home/2/.
    settings("XDG_DESKTOP_DIR=\"$HOME/0\"\nXDG_DOCUMENTS_DIR=\"$HOME/1\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/2\"\nXDG_MUSIC_DIR=\"$HOME/3\"\n"
             "XDG_PICTURES_DIR=\"$HOME/4\"\nXDG_VIDEOS_DIR=\"$HOME/5\"\n"
             "XDG_PUBLICSHARE_DIR=\"$HOME/6\"\n");
    for (int kind = 0; kind <= 6; ++kind) {
        EXPECT_EQ(user_directory(kind), home_ + "/" + std::to_string(kind) + "/");
    }
    // Numbers outside 0 to 6 give an empty string, not the working directory that a missing entry
    // gives.
    EXPECT_EQ(user_directory(7), "");
    EXPECT_EQ(user_directory(-1), "");
}

} // namespace
} // namespace about
