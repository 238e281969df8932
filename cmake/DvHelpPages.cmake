# The help pages: each page is written once, as its body in resources/Help, and the configure step frames
# it in resources/Help/page.html.in with each device class's sizes into the folder that device's help
# screen loads (HelpIPad, HelpIPhone). The framed pages are made, not kept in git; they sit in the
# resources folder beside the program's other resources, where the program, the tests and
# `cmake --install` find them. A page's title is its first heading.

set(_dv_help_source ${DV_SOURCE_ROOT}/resources/Help)
set(_dv_help_frame ${_dv_help_source}/page.html.in)

# Each device class's sizes: text, title, heading, the gap around the page and between its parts, and
# the padding of a topic's button.
#               folder      text  title heading gap   topic padding
set(_dv_help_devices
    "HelpIPad   | 17px | 28px | 19px | 22px | 16px 11px"
    "HelpIPhone | 15px | 22px | 17px | 16px | 10px 8px")

file(GLOB _dv_help_pages RELATIVE ${_dv_help_source} ${_dv_help_source}/*.html)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_dv_help_frame})
file(READ ${_dv_help_frame} _dv_help_frame_text)
foreach(_dv_page IN LISTS _dv_help_pages)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_dv_help_source}/${_dv_page})
    file(READ ${_dv_help_source}/${_dv_page} DV_HELP_BODY)
    if(NOT DV_HELP_BODY MATCHES "<h1>([^<]*)</h1>")
        message(FATAL_ERROR "The help page ${_dv_page} has no <h1> to take its title from")
    endif()
    set(DV_HELP_TITLE "${CMAKE_MATCH_1}")
    foreach(_dv_device IN LISTS _dv_help_devices)
        string(REGEX REPLACE " *\\| *" ";" _dv_device "${_dv_device}")
        list(GET _dv_device 0 _dv_folder)
        list(GET _dv_device 1 DV_HELP_TEXT_SIZE)
        list(GET _dv_device 2 DV_HELP_TITLE_SIZE)
        list(GET _dv_device 3 DV_HELP_HEADING_SIZE)
        list(GET _dv_device 4 DV_HELP_GAP)
        list(GET _dv_device 5 DV_HELP_TOPIC_PADDING)
        # Written only when it changes, so a configure leaves an unchanged page alone.
        file(CONFIGURE OUTPUT ${DV_SOURCE_ROOT}/resources/${_dv_folder}/${_dv_page} CONTENT "${_dv_help_frame_text}"
             @ONLY)
    endforeach()
endforeach()
