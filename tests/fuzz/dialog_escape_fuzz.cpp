// The dialog command's escaping: the shell must hand quillbox the report byte
// for byte. The command is read back here by the POSIX shell's rules for
// words and double quotes; with ABOUT_FUZZ_REAL_SHELL=1 in the environment
// each input also goes through /bin/sh (printf %s "<escaped>"), which is much
// slower.
#include "driver/dialog_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

bool real_shell = false;

// The argument that a shell makes of one double-quoted word starting at
// text[at] (the opening quote); nullopt if the quotes would expand anything
// or do not close exactly at the end of the text.
std::optional<std::string> unquote_to_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    std::string word;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            return i + 1 == text.size() ? std::optional(word) : std::nullopt;
        }
        if (c == '$' || c == '`') {
            return std::nullopt; // an expansion or a command substitution
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\n') {
                ++i; // a line continuation: both go
                continue;
            }
            if (next == '$' || next == '`' || next == '"' || next == '\\') {
                word.push_back(next);
                ++i;
                continue;
            }
        }
        word.push_back(c);
    }
    return std::nullopt;
}

std::string through_shell(const std::string& escaped) {
    const std::string command = "printf %s \"" + escaped + "\"";
    std::FILE* shell = popen(command.c_str(), "r");
    if (shell == nullptr) {
        std::abort();
    }
    // libFuzzer's timer signal interrupts reads, which stdio would take for
    // the end of the output: read the descriptor and go on after EINTR.
    std::string out;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(fileno(shell), buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    if (pclose(shell) != 0) {
        std::abort();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* value = std::getenv("ABOUT_FUZZ_REAL_SHELL");
    real_shell = value != nullptr && std::string_view(value) == "1";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string report(reinterpret_cast<const char*>(data), size);
    // A command line is a C string: a NUL cannot reach the shell at all.
    if (report.find('\0') != std::string::npos) {
        return 0;
    }
    const std::string command = about::dialog_command_for(report);
    const std::string_view prefix = "quillbox --show-message ";
    if (command.compare(0, prefix.size(), prefix) != 0) {
        std::abort();
    }
    const auto argument = unquote_to_end(command, prefix.size());
    if (!argument || *argument != report) {
        std::abort();
    }
    if (real_shell && through_shell(about::escape_for_double_quotes(report)) != report) {
        std::abort();
    }
    return 0;
}
