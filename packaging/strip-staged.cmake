# Run by CPack on the staged files before it builds the packages: strips them
# as Debian's own packages are (dh_strip), of symbols and debug information and
# also of the compiler's .comment and .note sections, which a plain strip keeps.
file(GLOB_RECURSE about_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS about_staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 8 HEX)
    set(sections --remove-section=.comment --remove-section=.note)
    if(magic MATCHES "^7f454c46") # ELF: a program or a shared library
        set(args ${sections})
    elseif(magic STREQUAL "213c617263683e0a") # "!<arch>\n": a static library
        set(args --strip-debug ${sections} --enable-deterministic-archives)
    else()
        continue()
    endif()
    execute_process(COMMAND "${CPACK_ABOUT_STRIP}" ${args} "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CPACK_ABOUT_STRIP} ${args} ${file} failed")
    endif()
endforeach()
