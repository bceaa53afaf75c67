# Sourced by the test scripts: ends a test as skipped, with the true reason,
# before it does anything. CTest counts status 77 as skipped (the scripts'
# SKIP_RETURN_CODE); `make test` lists each skip with the line printed here.
# The C++ tests' counterpart is tests/support/skip.h.
# shellcheck shell=bash

# skip REASON...: ends the test as skipped.
skip() {
    echo "skipped: $*"
    exit 77
}

# need_tools LIST TOOL...: skips unless every TOOL is on PATH, naming the
# package list (scripts/packages/LIST) that brings them. With
# ABOUT_REQUIRE_PACKAGE_TOOLS=1 (as CI sets) a missing tool fails the test.
need_tools() {
    local list=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [[ ${ABOUT_REQUIRE_PACKAGE_TOOLS:-0} == 1 ]]; then
            echo "FAIL: $tool is missing (scripts/ensure-packages $list)" >&2
            exit 1
        fi
        skip "$tool is missing (scripts/ensure-packages $list)"
    done
}
