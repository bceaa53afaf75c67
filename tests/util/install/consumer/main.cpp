// Uses a little of every installed layer; prints what it found.
#include "util/env.h"
#include "util/executable_path.h"
#include "util/fs/fd_io.h"
#include "util/fs/path.h"
#include "util/text.h"

#include <cstdio>

// Linking the library is enough to build as C++20, whatever the compiler's default.
static_assert(__cplusplus >= 202002L, "the installed targets do not state C++20");

int main() {
    about::env_set("CONSUMER_DIR", "/a//b/");
    const std::string path = about::path_normalize("${CONSUMER_DIR}/c/");
    const int fd = about::fd_temporary("first\nsecond\n");
    const std::string line = fd >= 0 ? about::fd_read_line(fd) : std::string("(no file)");
    about::fd_close(fd);
    const std::string name = about::text_replace_all(about::executable_name(), "-", " ");
    std::printf("%s %s %s\n", path.c_str(), line.c_str(), name.c_str());
    return 0;
}
