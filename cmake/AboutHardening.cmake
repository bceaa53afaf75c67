# The hardening Debian builds its packages with: stack protector,
# _FORTIFY_SOURCE, format checks, RELRO with BIND_NOW, and PIE. With
# ABOUT_HARDENING (on in the release and bench presets, which make run and
# make package build) every target is built and linked with them.
#
# Where dpkg-buildflags exists the flags are its own, those that
# DEB_BUILD_MAINT_OPTIONS=hardening=+all adds over hardening=-all (its -g and
# -O2 are left to the build type). Elsewhere, as on FreeBSD, the same set is
# named here, each flag the compiler takes.
option(ABOUT_HARDENING "Build with Debian's hardening flags (dpkg-buildflags hardening=+all)" OFF)
if(NOT ABOUT_HARDENING)
    return()
endif()

# The flags of one dpkg-buildflags variable, with the given options.
function(about_dpkg_buildflags out variable options)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${options}
                            ${ABOUT_DPKG_BUILDFLAGS} --get ${variable}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

# What hardening=+all adds to one variable.
function(about_hardening_flags out variable)
    about_dpkg_buildflags(with ${variable} hardening=+all)
    about_dpkg_buildflags(without ${variable} hardening=-all)
    if(without)
        list(REMOVE_ITEM with ${without})
    endif()
    set(${out} ${with} PARENT_SCOPE)
endfunction()

find_program(ABOUT_DPKG_BUILDFLAGS dpkg-buildflags)
if(ABOUT_DPKG_BUILDFLAGS)
    about_hardening_flags(about_hardening_compile CXXFLAGS)
    about_hardening_flags(about_hardening_cpp CPPFLAGS)
    about_hardening_flags(about_hardening_link LDFLAGS)
    list(APPEND about_hardening_compile ${about_hardening_cpp})
    set(about_hardening_source "dpkg-buildflags")
else()
    include(CheckCXXCompilerFlag)
    include(CheckLinkerFlag)
    include(CheckPIESupported)
    set(about_hardening_compile "")
    # (-Werror=format-security is checked with -Wformat, which it needs.)
    set(CMAKE_REQUIRED_FLAGS -Wformat)
    foreach(flag -fstack-protector-strong -Wformat -Werror=format-security)
        string(MAKE_C_IDENTIFIER "ABOUT_CXX_TAKES${flag}" takes)
        check_cxx_compiler_flag(${flag} ${takes})
        if(${takes})
            list(APPEND about_hardening_compile ${flag})
        endif()
    endforeach()
    unset(CMAKE_REQUIRED_FLAGS)
    list(APPEND about_hardening_compile -D_FORTIFY_SOURCE=2)
    set(about_hardening_link "")
    foreach(flag -Wl,-z,relro -Wl,-z,now)
        string(MAKE_C_IDENTIFIER "ABOUT_LINKER_TAKES${flag}" takes)
        check_linker_flag(CXX ${flag} ${takes})
        if(${takes})
            list(APPEND about_hardening_link ${flag})
        endif()
    endforeach()
    # PIE, which Debian's compilers make by default.
    check_pie_supported(LANGUAGES C CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    set(about_hardening_source "the project's list")
endif()

add_compile_options(${about_hardening_compile})
add_link_options(${about_hardening_link})
list(JOIN about_hardening_compile " " compile_text)
list(JOIN about_hardening_link " " link_text)
message(STATUS "Hardening (${about_hardening_source}): ${compile_text}; linker: ${link_text}")
