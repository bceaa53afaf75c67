// What a test body prints, by itself or by the libraries it calls.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace about::test {

// Everything written to standard output and standard error, by this process
// or by the libraries it calls, while body runs.
template <class Body>
std::string printed_by(Body body) {
    char path[] = "/tmp/about-printed-XXXXXX";
    const int file = mkstemp(path);
    EXPECT_NE(file, -1);
    unlink(path);
    std::fflush(nullptr);
    const int out = dup(1), err = dup(2);
    dup2(file, 1);
    dup2(file, 2);
    body();
    std::fflush(nullptr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    lseek(file, 0, SEEK_SET);
    while ((got = read(file, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(file);
    return text;
}

} // namespace about::test
