# This project configured as for FreeBSD 14 on x86-64, on another system: to
# check what CMake decides there (the sources, the tests, the install layout).
# Nothing is built with it: the compiler checks only compile, and the host's
# libraries and CMake packages stand in for FreeBSD's (configure_check.py
# names the compiler, its FreeBSD target if it is clang, and the host's
# library directories).
set(CMAKE_SYSTEM_NAME FreeBSD)
set(CMAKE_SYSTEM_VERSION 14.1)
set(CMAKE_SYSTEM_PROCESSOR amd64)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
