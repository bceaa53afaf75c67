// The user-directory settings file: the input is written as
// $HOME/.config/user-dirs.dirs and every kind is read from it.
//
// Reading a value creates the directory it names, so this program keeps the
// creations inside a scratch directory of its own: it defines mkdir, which the
// file-system library reaches through the C library, creates only below the
// scratch directory and refuses everything else. What was created is removed
// after each input, so every input starts from the same tree.
#include "util/env.h"
#include "util/fs/user_dirs.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::string scratch; // ends without "/"
std::vector<std::string> created;

bool inside_scratch(const std::string& path) {
    if (scratch.empty() || path.compare(0, scratch.size() + 1, scratch + "/") != 0) {
        return false;
    }
    // No way back up: "." and ".." segments are refused.
    return path.find("/./") == std::string::npos && path.find("/../") == std::string::npos &&
           path.substr(path.size() >= 2 ? path.size() - 2 : 0) != "/." &&
           path.substr(path.size() >= 3 ? path.size() - 3 : 0) != "/..";
}

void remove_created() {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        syscall(SYS_rmdir, it->c_str());
    }
    created.clear();
}

} // namespace

extern "C" int mkdir(const char* path, mode_t mode) {
    std::string text = path;
    if (!text.empty() && text[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr) {
            errno = EACCES;
            return -1;
        }
        text = std::string(here) + "/" + text;
    }
    if (!inside_scratch(text)) {
        errno = EACCES;
        return -1;
    }
    const long result = syscall(SYS_mkdirat, AT_FDCWD, path, mode);
    if (result == 0) {
        created.push_back(text);
    }
    return static_cast<int>(result);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/user_dirs_fuzz.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    scratch = pattern;
    const std::string home = scratch + "/home";
    if (syscall(SYS_mkdirat, AT_FDCWD, home.c_str(), 0700) != 0 ||
        syscall(SYS_mkdirat, AT_FDCWD, (home + "/.config").c_str(), 0700) != 0) {
        std::abort();
    }
    about::env_set("HOME", home);
    about::env_set("FUZZ_WORDS", "two words");
    about::env_set("FUZZ_SELF", "${FUZZ_SELF}");
    // The scratch tree goes when the run ends (libFuzzer leaves through exit).
    std::atexit([] {
        remove_created();
        std::remove((scratch + "/home/.config/user-dirs.dirs").c_str());
        syscall(SYS_rmdir, (scratch + "/home/.config").c_str());
        syscall(SYS_rmdir, (scratch + "/home").c_str());
        syscall(SYS_rmdir, scratch.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string settings = scratch + "/home/.config/user-dirs.dirs";
    std::FILE* out = std::fopen(settings.c_str(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
        std::abort();
    }
    // Relative values land in the scratch directory too; libFuzzer's own
    // relative paths need the caller's working directory back afterwards.
    const int caller = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (caller < 0 || chdir(scratch.c_str()) != 0) {
        std::abort();
    }
    for (int kind = 0; kind <= 6; ++kind) {
        const std::string directory = about::user_directory(kind);
        // Always a directory form: absolute, one trailing "/", one line.
        if (directory.empty() || directory[0] != '/' || directory.back() != '/' ||
            (directory.size() > 1 && directory[directory.size() - 2] == '/') ||
            directory.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
            std::abort();
        }
    }
    remove_created();
    if (fchdir(caller) != 0) {
        std::abort();
    }
    close(caller);
    return 0;
}
