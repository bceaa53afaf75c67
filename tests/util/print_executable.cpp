// Prints where it lies, one fact a line, for the executable-path tests.
#include "util/executable_path.h"

#include <cstdio>

int main() {
    std::printf("%s\n%s\n%s\n", about::executable_path().c_str(),
                about::executable_directory().c_str(), about::executable_name().c_str());
}
