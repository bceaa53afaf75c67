# Which pci.ids a default build embeds, over small copies with version lines
# as the real file writes them. Run as: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P <this file>
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/AboutPciIds.cmake)

set(failures 0)
macro(expect what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(SEND_ERROR "${what}: got '${actual}', expected '${expected}'")
        math(EXPR failures "${failures} + 1")
    endif()
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")
# copy(<name> <version or "">): a small database with that header.
function(copy name version)
    set(header "#\n#\tList of PCI IDs\n#\n")
    if(NOT version STREQUAL "")
        string(APPEND header "#\tVersion: ${version}\n#\tDate:    ${version} 03:15:05\n")
    endif()
    file(WRITE "${WORK_DIR}/${name}" "${header}#\n\n1234  Vendor of ${name}\n")
endfunction()
copy(carried 2026.06.05)
copy(older 2023.04.10)
copy(newer 2026.10.01)
copy(same 2026.06.05)
copy(undated "")
copy(undated2 "")
set(w "${WORK_DIR}")
set(none "${WORK_DIR}/absent")

about_pci_ids_version(v "${SOURCE_DIR}/data/pci.ids")
expect("the carried database's version" "${v}" "2026.06.05")
about_pci_ids_version(v "${w}/undated")
expect("a header without a version line" "${v}" "")

# name; carried; candidates; chosen file; a phrase the reason holds
set(cases
    "carried beats an older system copy|carried|older|carried|newer than ${w}/older (version 2023.04.10)"
    "a newer system copy wins|carried|older,newer|newer|the system's copy"
    "the carried copy wins a tie|carried|same|carried|as new as ${w}/same"
    "a dated copy beats an undated one|undated|older|older|newer than ${w}/undated (no version line)"
    "an undated system copy loses|carried|undated|carried|the project's copy"
    "between undated copies the first wins|undated|undated2|undated|the project's copy"
    "no system copy|carried|absent|carried|the only copy found"
    "no carried copy|absent|older|older|the only copy found"
    "the same file twice counts once|carried|carried|carried|the only copy found"
    "nothing at all|absent|absent||")
foreach(c IN LISTS cases)
    string(REPLACE "|" ";" fields "${c}")
    list(GET fields 0 name)
    list(GET fields 1 carried)
    list(GET fields 2 candidates)
    list(GET fields 3 chosen)
    list(GET fields 4 phrase)
    string(REPLACE "," ";" candidates "${candidates}")
    set(paths "")
    foreach(cand IN LISTS candidates)
        list(APPEND paths "${w}/${cand}")
    endforeach()
    about_pci_ids_choose(file reason "${w}/${carried}" ${paths})
    if(chosen STREQUAL "")
        expect("${name}: file" "${file}" "")
        expect("${name}: reason" "${reason}" "")
    else()
        expect("${name}: file" "${file}" "${w}/${chosen}")
        string(FIND "${reason}" "${phrase}" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${name}: the reason '${reason}' does not say '${phrase}'")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} failed")
endif()
