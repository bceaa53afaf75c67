# Run by CPack on the staged files (after strip-staged.cmake), before it builds
# the packages: works out each package's Depends. For every component named in
# CPACK_ABOUT_DEPENDS_COMPONENTS, dpkg-shlibdeps reads what its staged programs
# and shared libraries link; to that come the packages the component names
# itself in CPACK_ABOUT_<COMPONENT>_DEPENDS (what it loads at run time, or
# needs otherwise). Each package is named once: an entry that dpkg-shlibdeps
# gives with a version stands for the plain name given for the same package.
# Staged files matching CPACK_ABOUT_<COMPONENT>_RECOMMENDED (a regular
# expression) are modules loaded only when wanted: what they link, beyond the
# Depends, goes to the package's Recommends instead.

# (CPack runs it for the source archive too, which has no Depends.)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

# The package name an entry is about ("libsdl2-2.0-0 (>= 2.0.18)" is about
# libsdl2-2.0-0); an entry with alternatives is about all of it.
function(about_depends_key out entry)
    if(entry MATCHES "\\|")
        set(${out} "${entry}" PARENT_SCOPE)
    else()
        string(REGEX REPLACE "[ (].*$" "" name "${entry}")
        set(${out} "${name}" PARENT_SCOPE)
    endif()
endfunction()

foreach(component IN LISTS CPACK_ABOUT_DEPENDS_COMPONENTS)
    string(TOUPPER "${component}" upper)
    set(staged "${CPACK_TEMPORARY_DIRECTORY}/${component}")
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/*")
    set(binaries "")
    set(modules "")
    foreach(file IN LISTS files)
        if(NOT IS_SYMLINK "${file}")
            file(READ "${file}" magic LIMIT 4 HEX)
            if(NOT magic STREQUAL "7f454c46")
                continue()
            endif()
            if(CPACK_ABOUT_${upper}_RECOMMENDED AND file MATCHES "${CPACK_ABOUT_${upper}_RECOMMENDED}")
                list(APPEND modules "${file}")
            else()
                list(APPEND binaries "${file}")
            endif()
        endif()
    endforeach()

    # about_shlibdeps(out file...): what dpkg-shlibdeps says the files need, a
    # list entry each.
    function(about_shlibdeps out)
        # dpkg-shlibdeps wants a debian/control to stand in; it reads none of it.
        set(work "${CPACK_TEMPORARY_DIRECTORY}/about-shlibdeps-${component}")
        file(WRITE "${work}/debian/control" "")
        execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${ARGN}
                        WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE shlibdeps
                        ERROR_VARIABLE complaint RESULT_VARIABLE status)
        file(REMOVE_RECURSE "${work}")
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dpkg-shlibdeps failed for ${component}: ${complaint}")
        endif()
        string(REGEX REPLACE "^.*Depends=" "" shlibdeps "${shlibdeps}")
        string(STRIP "${shlibdeps}" shlibdeps)
        string(REPLACE ", " ";" shlibdeps "${shlibdeps}")
        set(${out} "${shlibdeps}" PARENT_SCOPE)
    endfunction()

    set(linked "")
    if(binaries)
        about_shlibdeps(linked ${binaries})
    endif()

    # about_take_new(list entry...): appends to `list` each entry whose
    # package is not named yet (in `keys`, which it keeps).
    macro(about_take_new list)
        foreach(entry IN ITEMS ${ARGN})
            string(STRIP "${entry}" entry)
            about_depends_key(key "${entry}")
            list(FIND keys "${key}" seen)
            if(entry STREQUAL "" OR seen GREATER -1)
                continue()
            endif()
            list(APPEND keys "${key}")
            list(APPEND ${list} "${entry}")
        endforeach()
    endmacro()

    # dpkg-shlibdeps's entries first: they carry the versions, and are kept.
    string(REPLACE ", " ";" named "${CPACK_ABOUT_${upper}_DEPENDS}")
    set(depends "")
    set(keys "")
    about_take_new(depends ${linked} ${named})
    list(SORT depends)
    list(JOIN depends ", " depends)
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
    message(STATUS "${component}: Depends: ${depends}")

    if(modules)
        about_shlibdeps(wanted ${modules})
        string(REPLACE ", " ";" recommends "${CPACK_DEBIAN_${upper}_PACKAGE_RECOMMENDS}")
        about_take_new(recommends ${wanted})
        list(JOIN recommends ", " recommends)
        set(CPACK_DEBIAN_${upper}_PACKAGE_RECOMMENDS "${recommends}")
        message(STATUS "${component}: Recommends: ${recommends}")
    endif()
endforeach()
