find_package(GTest REQUIRED)
include(GoogleTest)

# Tests that need an X display share one Xvfb server, started and stopped by a
# CTest fixture. Each build tree gets its own display number so that several
# trees can run their tests at once.
set(ABOUT_TEST_DISPLAY "" CACHE STRING
    "X display for tests that need one, such as :42 (empty: derived from the build directory)")
if(ABOUT_TEST_DISPLAY STREQUAL "")
    string(MD5 _about_hash "${CMAKE_BINARY_DIR}")
    string(SUBSTRING "${_about_hash}" 0 4 _about_hash)
    math(EXPR _about_display "0x${_about_hash} % 700 + 200")
    set(ABOUT_DISPLAY ":${_about_display}")
else()
    set(ABOUT_DISPLAY "${ABOUT_TEST_DISPLAY}")
endif()

set(_about_xvfb ${PROJECT_SOURCE_DIR}/tests/support/xvfb-fixture)
add_test(NAME xvfb.start COMMAND ${_about_xvfb} start ${ABOUT_DISPLAY} ${CMAKE_BINARY_DIR}/xvfb.pid)
add_test(NAME xvfb.stop COMMAND ${_about_xvfb} stop ${ABOUT_DISPLAY} ${CMAKE_BINARY_DIR}/xvfb.pid)
set_tests_properties(xvfb.start PROPERTIES FIXTURES_SETUP xvfb)
set_tests_properties(xvfb.stop PROPERTIES FIXTURES_CLEANUP xvfb)

# Every test program with threaded cases, so that a thread-sanitizer build can
# build just those: cmake --build --preset tsan --target about_threaded_tests
add_custom_target(about_threaded_tests)

# about_gtest(target [NEEDS_DISPLAY] [NO_DISPLAY] [THREADED])
# Registers every GoogleTest case of target with CTest. NEEDS_DISPLAY runs the
# cases against the shared Xvfb server; NO_DISPLAY removes DISPLAY from their
# environment; otherwise they inherit the caller's environment. THREADED labels
# the cases "threaded": CI runs those under the thread sanitizer too.
function(about_gtest target)
    cmake_parse_arguments(arg "NEEDS_DISPLAY;NO_DISPLAY;THREADED" "" "" ${ARGN})
    set(props "")
    if(arg_THREADED)
        list(APPEND props LABELS threaded)
        add_dependencies(about_threaded_tests ${target})
    endif()
    if(arg_NEEDS_DISPLAY)
        list(APPEND props FIXTURES_REQUIRED xvfb ENVIRONMENT "DISPLAY=${ABOUT_DISPLAY}")
    elseif(arg_NO_DISPLAY)
        list(APPEND props ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
    endif()
    # A case that calls GTEST_SKIP (tests/support/skip.h) counts as skipped.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${props})
endfunction()

# about_display_test(name) gives a plain add_test test the shared display.
function(about_display_test name)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED xvfb
                         ENVIRONMENT "DISPLAY=${ABOUT_DISPLAY}")
endfunction()
