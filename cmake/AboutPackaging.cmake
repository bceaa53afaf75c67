# SPDX-License-Identifier: BSD-2-Clause
# (the project's licence, LICENSE; packaging/copyright holds every notice)
# Two Debian packages from the install rules, through CPack (make package, or
# `cmake --build <tree> --target package`), written to <tree>/packages/:
#   about-this-computer  component "programs": the tool, quillbox, the desktop
#                        entry, the icon and the manual pages
#   libabout-util-dev    component "about_util": the utility library's static
#                        libraries, headers and CMake package
# dpkg-shlibdeps works out what the programs link (packaging/depends-staged.cmake,
# which also names each package once); what they load at run time with
# dlopen, or only use when present, is named here.

set(ABOUT_PROGRAMS_PACKAGE about-this-computer)
set(ABOUT_LIBRARY_PACKAGE libabout-util-dev)

# Each install carries the notices of what it holds (the programs embed the PCI
# ID database, whose licence asks for its notice) and the changelog, compressed
# as Debian keeps it.
find_program(ABOUT_GZIP gzip REQUIRED)
set(about_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${about_changelog}
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
                           ${PROJECT_BINARY_DIR}/packaging/changelog
                   COMMAND ${ABOUT_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(about_changelog ALL DEPENDS ${about_changelog})
set(about_components programs about_util)
set(about_packages ${ABOUT_PROGRAMS_PACKAGE} ${ABOUT_LIBRARY_PACKAGE})
foreach(component package IN ZIP_LISTS about_components about_packages)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${about_changelog}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# The changelog's newest entry names the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog about_changelog_top LIMIT_COUNT 1)
if(NOT about_changelog_top MATCHES "^${ABOUT_PROGRAMS_PACKAGE} \\(${PROJECT_VERSION}\\) ")
    message(WARNING "packaging/changelog does not begin with version ${PROJECT_VERSION}: "
                    "add an entry for it before making packages.")
endif()

set(CPACK_PACKAGE_NAME ${ABOUT_PROGRAMS_PACKAGE})
set(CPACK_PACKAGE_VENDOR "About this Computer")
set(CPACK_PACKAGE_CONTACT "About this Computer maintainers <maintainers@about-this-computer.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Stripped as Debian strips (packaging/strip-staged.cmake), not by CPack's plain
# strip, which keeps the compiler's notes.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip-staged.cmake
                            ${PROJECT_SOURCE_DIR}/packaging/depends-staged.cmake)
set(CPACK_ABOUT_STRIP ${CMAKE_STRIP})
set(CPACK_COMPONENTS_ALL programs about_util)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
# (A worktree's .git is a file.)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/\\\\.cache/")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: packaging/depends-staged.cmake, rather than CPack's own run of
# dpkg-shlibdeps, which would add what it finds to what is named here however
# often a package is named already.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_ABOUT_DEPENDS_COMPONENTS programs about_util)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${ABOUT_PROGRAMS_PACKAGE})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# The tool loads SDL and libGL itself, the SDL it was built for (quillbox's
# SDL 2 is found by dpkg-shlibdeps); Mesa's drivers come with libgl1.
get_property(about_sdl_major GLOBAL PROPERTY ABOUT_SDL_MAJOR)
if(about_sdl_major STREQUAL "3")
    set(CPACK_ABOUT_PROGRAMS_DEPENDS "libsdl3-0, libgl1")
else()
    set(CPACK_ABOUT_PROGRAMS_DEPENDS "libsdl2-2.0-0, libgl1")
endif()
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# quillbox's screen-reader module is loaded only when a screen reader is on:
# the AT-SPI bridge and what else it links are recommended, not required
# (dpkg-shlibdeps names them as this system packages them).
set(CPACK_ABOUT_PROGRAMS_RECOMMENDED "/quillbox/quillbox-access[.]so$")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "show the operating system, processor, memory and graphics
about-this-computer shows what this computer is: its operating system,
processor, memory, swap and graphics adapter, one labelled fact per line, in
a small dialog window whose memory figures stay live while it is open. Over
SSH or without a display the report is printed on the terminal.
.
The package holds the tool and its dialog program, quillbox, which any
program can use to show a message with live updates.")

set(CPACK_DEBIAN_ABOUT_UTIL_PACKAGE_NAME ${ABOUT_LIBRARY_PACKAGE})
# A program built with the library needs the C library's headers (its CMake
# package finds Threads) and a C++ library at least as new as the one it was
# built with: the compiler's, as Debian packages it, or any later one.
set(CPACK_ABOUT_ABOUT_UTIL_DEPENDS "libc6-dev")
find_program(ABOUT_DPKG_QUERY dpkg-query)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                OUTPUT_VARIABLE about_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(ABOUT_DPKG_QUERY AND IS_ABSOLUTE "${about_libstdcxx}")
    # The link in the compiler's own folder, which the -dev package holds.
    get_filename_component(about_libstdcxx_dir "${about_libstdcxx}" DIRECTORY)
    file(REAL_PATH "${about_libstdcxx_dir}" about_libstdcxx_dir)
    set(about_libstdcxx "${about_libstdcxx_dir}/libstdc++.so")
    execute_process(COMMAND ${ABOUT_DPKG_QUERY} -S "${about_libstdcxx}"
                    OUTPUT_VARIABLE about_libstdcxx_package ERROR_QUIET)
    if(about_libstdcxx_package MATCHES "^(libstdc\\+\\+-[0-9]+-dev)[:,]")
        string(APPEND CPACK_ABOUT_ABOUT_UTIL_DEPENDS ", ${CMAKE_MATCH_1} | libstdc++-dev")
    endif()
endif()
set(CPACK_DEBIAN_ABOUT_UTIL_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_ABOUT_UTIL_DESCRIPTION
    "paths, files, listings and descriptors for C++ (static library)
A small C++20 library of plain functions that never throw: environment and
executable-path helpers, path forms with variable expansion, file and
directory operations, directory listings in nine orders (also on a worker
thread), file times, descriptor input and output, the names of an open file
and the user's directories.
.
This package holds the static libraries, their headers and a CMake package:
find_package(AboutUtil) gives the targets about::util and about::util_fs.")

include(CPack)
