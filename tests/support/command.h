// Output of a shell command, for comparing with independent sources.
#pragma once

#include <cstdio>
#include <string>

namespace about::test {

inline std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            out.append(chunk, got);
        }
        pclose(pipe);
    }
    return out;
}

// The output without its final line feed.
inline std::string command_line(const std::string& command) {
    std::string out = command_output(command);
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

} // namespace about::test
