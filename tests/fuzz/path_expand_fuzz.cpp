// ${NAME} expansion and the path forms over any text, with a few variables
// set: one from the input, one referring to itself, two referring to each
// other and one whose value doubles every reference.
#include "util/env.h"
#include "util/fs/path.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The path forms' promises: absolute, no run of "/" (beyond a leading "//"
// before a name), no trailing "/" except on the root; directory form ends in
// exactly one "/".
void check_normalised(const std::string& text) {
    if (text.empty()) {
        return; // the working directory could not be read
    }
    if (text[0] != '/' || text.find('\0') != std::string::npos) {
        std::abort();
    }
    if (text.find("//", text.size() > 2 && text[1] == '/' && text[2] != '/' ? 1 : 0) !=
        std::string::npos) {
        std::abort();
    }
    if (text.size() > 1 && text.back() == '/') {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    about::env_set("FUZZ_SELF", "a/${FUZZ_SELF}/b");
    about::env_set("FUZZ_PING", "${FUZZ_PONG}/ping");
    about::env_set("FUZZ_PONG", "${FUZZ_PING}/pong");
    about::env_set("FUZZ_TWICE", "${FUZZ_TWICE}${FUZZ_TWICE}");
    about::env_set("FUZZ_EMPTY", "");
    about::env_set("FUZZ_OPEN", "${FUZZ_");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Input: the value of FUZZ_INPUT, a NUL byte, the text to expand. Without a
    // NUL the whole input is the text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    std::string text = input;
    if (split != std::string::npos) {
        // Values end at their first NUL byte anyway.
        about::env_set("FUZZ_INPUT", input.substr(0, split));
        text = input.substr(split + 1);
    } else {
        about::env_unset("FUZZ_INPUT");
    }

    const std::string expanded = about::path_expand(text);
    // References are replaced and never added to: without "${" the text stays.
    if (text.find("${") == std::string::npos && expanded != text) {
        std::abort();
    }
    check_normalised(about::path_normalize(text));
    const std::string directory = about::path_directory_form(text);
    if (!directory.empty() && (directory.back() != '/' ||
                               (directory.size() > 1 && directory[directory.size() - 2] == '/'))) {
        std::abort();
    }
    return 0;
}
