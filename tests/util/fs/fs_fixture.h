// A small tree in a fresh temporary directory per test, and helpers to set
// environment variables for the length of one test.
#pragma once

#include "util/env.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace about::test {

class FsTree : public ::testing::Test {
  protected:
    void SetUp() override {
        char current[PATH_MAX];
        ASSERT_NE(::getcwd(current, sizeof current), nullptr);
        saved_cwd_ = current;
        char pattern[] = "/tmp/about-fs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The tree's real name, so that resolved paths compare as texts.
        char real[PATH_MAX];
        ASSERT_NE(::realpath(pattern, real), nullptr);
        root_ = real;
    }

    void TearDown() override {
        EXPECT_EQ(::chdir(saved_cwd_.c_str()), 0);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        for (const auto& [name, value] : saved_env_) {
            if (value) {
                env_set(name, *value);
            } else {
                env_unset(name);
            }
        }
    }

    // Absolute path below the tree's root ("" is the root itself).
    std::string at(const std::string& relative) const {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }

    void write_file(const std::string& relative, const std::string& bytes) const {
        std::ofstream out(at(relative), std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << relative;
    }

    std::string read_file(const std::string& relative) const {
        std::ifstream in(at(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void make_dir(const std::string& relative) const {
        ASSERT_EQ(::mkdir(at(relative).c_str(), 0755), 0) << relative;
    }

    void make_fifo(const std::string& relative) const {
        ASSERT_EQ(::mkfifo(at(relative).c_str(), 0600), 0) << relative;
    }

    void make_symlink(const std::string& content, const std::string& relative) const {
        ASSERT_EQ(::symlink(content.c_str(), at(relative).c_str()), 0) << relative;
    }

    void make_hardlink(const std::string& existing, const std::string& relative) const {
        ASSERT_EQ(::link(at(existing).c_str(), at(relative).c_str()), 0) << relative;
    }

    bool present(const std::string& relative) const {
        struct stat st;
        return ::lstat(at(relative).c_str(), &st) == 0;
    }

    // The usual fixture tree:
    //   file.txt            "hello"
    //   sub/inner.txt       "inner"
    //   sub/up -> ..        (a link back to an ancestor)
    //   fifo                (a named pipe)
    //   link_file -> file.txt, link_dir -> sub, dangling -> missing
    //   hard_a, hard_b      (two names of one file, "twelve bytes")
    void build_tree() const {
        write_file("file.txt", "hello");
        make_dir("sub");
        write_file("sub/inner.txt", "inner");
        make_symlink("..", "sub/up");
        make_fifo("fifo");
        make_symlink("file.txt", "link_file");
        make_symlink("sub", "link_dir");
        make_symlink("missing", "dangling");
        write_file("hard_a", "twelve bytes");
        make_hardlink("hard_a", "hard_b");
    }

    // Every entry below the root (links not followed) with its kind, and the
    // content of files and links: equal snapshots mean nothing changed.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> entries;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const auto& path = it->path();
            const std::string relative = path.string().substr(root_.size() + 1);
            const auto status = std::filesystem::symlink_status(path);
            std::string description;
            if (std::filesystem::is_symlink(status)) {
                description = "link:" + std::filesystem::read_symlink(path).string();
            } else if (std::filesystem::is_directory(status)) {
                description = "dir";
            } else if (std::filesystem::is_regular_file(status)) {
                description = "file:" + read_file(relative);
            } else {
                description = "other";
            }
            entries[relative] = description;
        }
        return entries;
    }

    void go_to(const std::string& relative) const {
        ASSERT_EQ(::chdir(at(relative).c_str()), 0) << relative;
    }

    // Sets (or, with no value, removes) a variable until the test ends.
    void set_env(const std::string& name, std::optional<std::string> value) {
        if (saved_env_.find(name) == saved_env_.end()) {
            saved_env_[name] =
                env_is_set(name) ? std::optional<std::string>(env_get(name)) : std::nullopt;
        }
        if (value) {
            ASSERT_TRUE(env_set(name, *value));
        } else {
            ASSERT_TRUE(env_unset(name));
        }
    }

    std::string root_;

  private:
    std::string saved_cwd_;
    std::map<std::string, std::optional<std::string>> saved_env_;
};

} // namespace about::test
