# Which PCI ID database (pci.ids) the program embeds.
#
# By default the newest of the copy the project carries (data/pci.ids) and the
# system's copies, judged by each file's "# Version:" line, so that a system
# with a newer database gives newer names and an old one never takes names
# away. The cache variable ABOUT_PCI_IDS names any other copy instead.

# FreeBSD's misc/pciids installs below the packages' prefix: LOCALBASE where the
# ports framework says, else the prefix this build installs into.
if(DEFINED ENV{LOCALBASE} AND NOT "$ENV{LOCALBASE}" STREQUAL "")
    set(_about_localbase "$ENV{LOCALBASE}")
else()
    set(_about_localbase "${CMAKE_INSTALL_PREFIX}")
endif()
set(ABOUT_PCI_IDS_SYSTEM_DIRS /usr/share/misc /usr/share/hwdata ${_about_localbase}/share/pciids)
unset(_about_localbase)

# about_pci_ids_version(<out> <file>): the version of a pci.ids file as
# YYYY.MM.DD, from its "# Version:" line; empty when the header has none.
function(about_pci_ids_version out file)
    # The line stands in the first few lines of the header.
    file(STRINGS "${file}" lines LIMIT_INPUT 4096 REGEX "^#[ \t]*Version:")
    set(version "")
    if(lines MATCHES "^#[ \t]*Version:[ \t]*([0-9]+\\.[0-9]+\\.[0-9]+)")
        set(version "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${version}" PARENT_SCOPE)
endfunction()

# about_pci_ids_choose(<out_file> <out_reason> <carried> [<candidate>...]):
# the newest by version of the carried copy and those candidates that exist;
# on a tie the earlier wins, so the carried copy beats a system copy of the same
# version. A file without a version line loses to any that has one.
# <out_reason> says in a few words why that file was chosen.
function(about_pci_ids_choose out_file out_reason carried)
    set(files "")
    set(versions "")
    set(best "")
    foreach(file IN ITEMS "${carried}" ${ARGN})
        if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}" OR file IN_LIST files)
            continue()
        endif()
        about_pci_ids_version(version "${file}")
        if(version STREQUAL "")
            set(version 0) # older than any dated one
        endif()
        list(APPEND files "${file}")
        list(APPEND versions "${version}")
        if(best STREQUAL "" OR version VERSION_GREATER best_version)
            set(best "${file}")
            set(best_version "${version}")
        endif()
    endforeach()

    set(reason "")
    if(NOT best STREQUAL "")
        if(best STREQUAL carried)
            set(reason "the project's copy")
        else()
            set(reason "the system's copy")
        endif()
        set(compared "")
        foreach(file version IN ZIP_LISTS files versions)
            if(file STREQUAL best)
                continue()
            endif()
            _about_pci_ids_shown(shown "${version}")
            if(version VERSION_LESS best_version)
                list(APPEND compared "newer than ${file} (${shown})")
            else()
                list(APPEND compared "as new as ${file} (${shown}) and ahead of it in the search order")
            endif()
        endforeach()
        if(compared STREQUAL "")
            string(APPEND reason ", the only copy found")
        else()
            list(JOIN compared ", " compared)
            string(APPEND reason ", ${compared}")
        endif()
        _about_pci_ids_shown(shown "${best_version}")
        set(reason "${shown}: ${reason}")
    endif()
    set(${out_file} "${best}" PARENT_SCOPE)
    set(${out_reason} "${reason}" PARENT_SCOPE)
endfunction()

function(_about_pci_ids_shown out version)
    if(version STREQUAL "" OR version STREQUAL "0")
        set(${out} "no version line" PARENT_SCOPE)
    else()
        set(${out} "version ${version}" PARENT_SCOPE)
    endif()
endfunction()

# about_pci_ids_select(<out_file>): the file to embed, as ABOUT_PCI_IDS says,
# with a configure message naming it and why. Stops when there is none.
function(about_pci_ids_select out_file)
    set(ABOUT_PCI_IDS "" CACHE FILEPATH
        "pci.ids file to embed in the program (empty: the newest of the project's and the system's copies)")
    set(carried "${PROJECT_SOURCE_DIR}/data/pci.ids")
    if(ABOUT_PCI_IDS STREQUAL "")
        set(system_copies "")
        foreach(dir IN LISTS ABOUT_PCI_IDS_SYSTEM_DIRS)
            list(APPEND system_copies "${dir}/pci.ids")
        endforeach()
        about_pci_ids_choose(file reason "${carried}" ${system_copies})
        # An updated copy (a new data/pci.ids, the system's package upgraded)
        # makes the next build choose again.
        foreach(copy IN ITEMS "${carried}" ${system_copies})
            if(EXISTS "${copy}")
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${copy}")
            endif()
        endforeach()
        if(file STREQUAL "")
            list(JOIN ABOUT_PCI_IDS_SYSTEM_DIRS ", " dirs)
            message(FATAL_ERROR "No PCI ID database (pci.ids): neither ${carried} nor one in "
                                "${dirs}. Name a copy with -DABOUT_PCI_IDS=/path/to/pci.ids.")
        endif()
        set(default ON)
    else()
        get_filename_component(file "${ABOUT_PCI_IDS}" ABSOLUTE)
        if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
            message(FATAL_ERROR "ABOUT_PCI_IDS names ${file}, which is not a file.")
        endif()
        about_pci_ids_version(version "${file}")
        _about_pci_ids_shown(shown "${version}")
        set(reason "${shown}: named by ABOUT_PCI_IDS")
        set(default OFF)
    endif()
    # The assembler's .incbin takes the path in quotes.
    if(file MATCHES "[\"\\\\\n]")
        message(FATAL_ERROR "The path of the PCI ID database may not hold quotes, backslashes "
                            "or line feeds: ${file}")
    endif()
    message(STATUS "PCI ID database to embed: ${file} (${reason})")

    # Seen by the tests and benchmarks that compare with the file itself.
    set(ABOUT_PCI_IDS_FILE "${file}" CACHE INTERNAL "The pci.ids file that is embedded")
    set(ABOUT_PCI_IDS_DEFAULT "${default}" CACHE INTERNAL "Whether the build chose the pci.ids itself")
    set(${out_file} "${file}" PARENT_SCOPE)
endfunction()
