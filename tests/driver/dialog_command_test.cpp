/*
 * Checks the dialog's command line first as text, against written-out results, and then by running
 * it through /bin/sh. For the run, a script named quillbox in a temporary directory that comes
 * first on PATH writes its arguments to a file there, and the helper reads them back as a vector.
 * The directory is also the working directory of the shell, so a command that slipped out of the
 * quotes would leave its file where the last test looks for it.
 */
#include "driver/dialog_command.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace about {
namespace {

using namespace std::string_literals;

TEST(EscapeForDoubleQuotes, BackslashesExactlyTheFourSpecialCharacters) {
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"a\"b", "a\\\"b"},
        {"$HOME", "\\$HOME"},
        {"`id`", "\\`id\\`"},
        {"back\\slash", "back\\\\slash"},
        {"\\\"", "\\\\\\\""}, // each byte once: the inserted backslash is not escaped again
        {"$(touch FILE)", "\\$(touch FILE)"},
        {"line\nfeed\n", "line\nfeed\n"},
        {"'single' !bang *glob ~tilde #hash;&|<>", "'single' !bang *glob ~tilde #hash;&|<>"},
        {"\t\r\x01\xff\xc3\xa9", "\t\r\x01\xff\xc3\xa9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_for_double_quotes(c.text), c.escaped) << c.text;
    }
}

TEST(DialogCommandFor, IsTheCommandWordTheOptionAndOneQuotedArgument) {
    EXPECT_EQ(dialog_command_for(""), "quillbox --show-message \"\"");
    EXPECT_EQ(dialog_command_for("A: $x\n"), "quillbox --show-message \"A: \\$x\n\"");
}

// Runs the command through the real shell with a stand-in quillbox that
// records its arguments, and returns them.
std::vector<std::string> arguments_through_the_shell(const test::temp_dir& dir,
                                                     const std::string& command) {
    const std::string record = dir.path() + "/args";
    // The directory is shared by all the texts of a test, and a record left by the run before
    // could pass for this one's if the script did not start.
    std::filesystem::remove(record);
    const pid_t child = fork();
    if (child == 0) {
        // The script writes to "args" without a directory, so the child must stand in the one
        // where record is looked for.
        if (chdir(dir.path().c_str()) != 0) {
            // _exit, not exit: the forked child must not run the test program's exit handlers or
            // flush its copied output buffers.
            _exit(126);
        }
        const std::string path = "PATH=" + dir.path() + ":/usr/bin:/bin";
        char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                              const_cast<char*>(command.c_str()), nullptr};
        // PATH is the whole environment, so an unescaped $HOME would not come back as written.
        char* const envp[] = {const_cast<char*>(path.c_str()), nullptr};
        execve("/bin/sh", argv, envp);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::ifstream in(record, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Each NUL ends an argument, so an empty one still counts: "--show-message", NUL, NUL gives
    // two arguments, the second of them empty.
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(bytes.substr(start, end - start));
    }
    return args;
}

TEST(DialogCommandFor, TheShellHandsTheDialogTheTextByteForByte) {
    const test::temp_dir dir;
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(dir.path() + "/quillbox");
        script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > args\n";
    }
    std::filesystem::permissions(dir.path() + "/quillbox", std::filesystem::perms::owner_all);

    std::string every_byte;
    // Zero is left out because a NUL would end the argument.
    for (int c = 1; c < 256; ++c) {
        every_byte.push_back(static_cast<char>(c));
    }
    const std::string texts[] = {
        "",
        "OS DEVICE NAME: host\nCPU VENDOR: x\n",
        "NAME: \"quoted\" $HOME ${HOME} `id` $(id) \\ \\\\ \\\"\n",
        "NAME: $(touch FILE) `touch FILE2` \"; touch FILE3; \"\n",
        "trailing backslash \\",
        "  leading and trailing blanks  \n\n\n",
        every_byte,
    };
    for (const auto& text : texts) {
        EXPECT_EQ(arguments_through_the_shell(dir, dialog_command_for(text)),
                  (std::vector<std::string>{"--show-message", text}))
            << text;
    }
    for (const char* name : {"FILE", "FILE2", "FILE3"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + name)) << name;
    }
}

} // namespace
} // namespace about
