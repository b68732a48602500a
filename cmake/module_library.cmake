# vargo_module_library(<name> [USUAL_RUNTIME] SOURCES ...): a module file the
# host loads, built from the shared frame, the frame's direct file work and the
# module's own sources. The
# file is named <name>.sem on Windows and <name>.so elsewhere, with no "lib"
# prefix, and exports only getModuleProperties and makeModule. USUAL_RUNTIME
# leaves out the release of the C++ runtime's pool at unload, as a module
# built the usual way does without it.
function(vargo_module_library name)
    cmake_parse_arguments(PARSE_ARGV 1 MODULE "USUAL_RUNTIME" "" "SOURCES")
    add_library(${name} MODULE ${MODULE_SOURCES} $<TARGET_OBJECTS:vargo_frame> $<TARGET_OBJECTS:vargo_frame_direct>)
    if(NOT MODULE_USUAL_RUNTIME)
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:vargo_frame_runtime_release>)
    endif()
    target_link_libraries(${name} PRIVATE vargo_frame_headers)
    vargo_settings(${name})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(WIN32)
        set_target_properties(${name} PROPERTIES SUFFIX ".sem")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/frame/exports.def)
        # Release files carry no symbols: users install them, and debuggers
        # use the build tree.
        target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
        if(CMAKE_OBJDUMP)
            add_custom_command(TARGET ${name} POST_BUILD
                COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE_FILE=$<TARGET_FILE:${name}>
                        -P ${PROJECT_SOURCE_DIR}/cmake/check_module_file.cmake
                COMMENT "Checking the exports and imports of ${name}.sem"
                VERBATIM)
        endif()
    else()
        set_target_properties(${name} PROPERTIES SUFFIX ".so")
        # RealtimeSanitizer's runtime lives in the program that loads the
        # module file, so only that build leaves its entries undefined here.
        if(NOT VARGO_REALTIME_SANITIZE)
            target_link_options(${name} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
endfunction()
