# lumo_add_xll(target NAME name DEF add-in.def [EXPORTS lines] OBJECTS objects...)
# Builds an Excel add-in: a DLL named NAME.xll exporting the framework's entry
# points (lumo/lumo.def) and the add-in's procedures (its DEF, then the lines of
# EXPORTS, for those the add-in derives from a table of its own). Definition
# lines read "export-name = internal-name@bytes"; the decoration of the internal
# name is the x86 stdcall one and is dropped where there is none.
function(lumo_add_xll target)
    cmake_parse_arguments(XLL "" "NAME;DEF;EXPORTS" "OBJECTS" ${ARGN})
    set(lines "")
    foreach(fragment ${CMAKE_SOURCE_DIR}/lumo/lumo.def ${XLL_DEF})
        file(READ ${fragment} text)
        string(APPEND lines "${text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fragment})
    endforeach()
    string(APPEND lines "${XLL_EXPORTS}")
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(REGEX REPLACE "= *([A-Za-z_0-9]+)@[0-9]+" "= \\1" lines "${lines}")
    endif()
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${XLL_NAME}.def)
    file(WRITE ${def} "LIBRARY ${XLL_NAME}.xll\nEXPORTS\n${lines}")
    add_library(${target} SHARED ${XLL_OBJECTS} ${def})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${XLL_NAME} PREFIX "" SUFFIX ".xll")
    target_link_libraries(${target} PRIVATE xlcall32_import)
endfunction()
