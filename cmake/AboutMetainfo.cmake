# about_metainfo(TEMPLATE CHANGELOG SCREENSHOT OUTPUT) makes the AppStream
# metainfo from its template at configure time: @PROJECT_VERSION@, the
# release's date from the changelog's newest entry (its " -- NAME  DATE"
# line, as "2026-12-21"), the screenshot's width and height (from its PNG
# header), ABOUT_APPSTREAM_ID and ABOUT_HOMEPAGE. It is made again when any
# of the three files changes.
function(about_metainfo template changelog screenshot output)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template} ${changelog}
                                                                   ${screenshot})
    file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        message(FATAL_ERROR "${changelog}: no date in its newest entry's trailer: ${trailer}")
    endif()
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    if(month LESS 10)
        set(month "0${month}")
    endif()
    if(day LESS 10)
        set(day "0${day}")
    endif()
    set(ABOUT_RELEASE_DATE "${year}-${month}-${day}")
    # A PNG's width and height: big-endian, at bytes 16 and 20.
    file(READ ${screenshot} header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${header} 0 8 width_hex)
    string(SUBSTRING ${header} 8 8 height_hex)
    math(EXPR ABOUT_SCREENSHOT_WIDTH "0x${width_hex}")
    math(EXPR ABOUT_SCREENSHOT_HEIGHT "0x${height_hex}")
    configure_file(${template} ${output} @ONLY)
endfunction()
