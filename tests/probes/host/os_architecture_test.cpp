// os_architecture runs the real shell command "uname -m"; here a stand-in
// "uname" first on PATH prints chosen bytes.
#include "probes/host/os.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"
#include "util/env.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace about {
namespace {

struct architecture_case {
    std::string printed;
    std::string expected;
};

std::string architecture_when_uname_prints(const std::string& printed) {
    const test::temp_dir dir;
    std::ofstream(dir.path() + "/output", std::ios::binary) << printed;
    const std::string script = dir.path() + "/uname";
    std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = -m ] || exit 1\nexec cat '" << dir.path()
                          << "/output'\n";
    // The shell's PATH search runs only executable files.
    chmod(script.c_str(), 0755);
    // The old PATH stays behind the new directory because the script itself needs cat.
    env_set("PATH", dir.path() + ":" + env_get("PATH"));
    return os_architecture();
}

TEST(OsArchitecture, TrimsTrailingBlanksOfTheCommandsOutput) {
    const architecture_case cases[] = {
        {"x86_64\n", "x86_64"},
        {"amd64 \t\r\n \n", "amd64"},
        {"  arm64\n", "  arm64"}, // leading blanks stay
        {"a b\n", "a b"},
        {"riscv64\v\n", "riscv64\v"}, // a vertical tab is not trimmed
        {"mips\f", "mips\f"},
        {std::string(3000, 'x') + "\n", std::string(3000, 'x')}, // read in several chunks
        {"", "(null)"},
        {" \t\r\n", "(null)"},
    };
    for (const auto& c : cases) {
        // One process per case, since the first answer is kept for the life of the process.
        test::in_fresh_process([&] {
            EXPECT_EQ(architecture_when_uname_prints(c.printed), c.expected)
                << "printed: " << testing::PrintToString(c.printed);
        });
    }
}

TEST(OsArchitecture, IsFetchedOnce) {
    test::in_fresh_process([] {
        EXPECT_EQ(architecture_when_uname_prints("first\n"), "first");
        EXPECT_EQ(architecture_when_uname_prints("second\n"), "first");
    });
    // A missing answer is kept just like a text.
    test::in_fresh_process([] {
        EXPECT_EQ(architecture_when_uname_prints(""), "(null)");
        EXPECT_EQ(architecture_when_uname_prints("later\n"), "(null)");
    });
}

} // namespace
} // namespace about
