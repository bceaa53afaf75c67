# about_warnings(target...) turns on the project's warnings for its own targets,
# privately: nothing about them is exported with the installed library.
function(about_warnings)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                                                 $<$<BOOL:${ABOUT_WERROR}>:-Werror>)
    endforeach()
endfunction()
