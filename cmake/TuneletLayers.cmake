# Each library's users see its own folder and nothing else of the source tree, so an include
# of a folder the target does not link fails to compile. The folder keeps its name in the
# include ("texts/InterfaceTexts.h"): it is linked into an include root of its own in the build tree,
# ${PROJECT_BINARY_DIR}/include/<root>/<folder>, and that root is what the target exports.
# tests/layers/check_layers.py checks the includes against the layers themselves.

# tunelet_export_folder(TARGET [FOLDER folder] [HEADERS header...]): TARGET exports FOLDER (a
# path from the source root; by default the folder of the calling CMakeLists.txt) to itself
# and its users, or only the HEADERS of it.
function(tunelet_export_folder target)
    cmake_parse_arguments(ARG "" "FOLDER" "HEADERS" ${ARGN})
    if(NOT ARG_FOLDER)
        file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    if(ARG_HEADERS)
        set(root ${PROJECT_BINARY_DIR}/include/${target})
        file(MAKE_DIRECTORY ${root}/${ARG_FOLDER})
        foreach(header IN LISTS ARG_HEADERS)
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/${header}
                 ${root}/${ARG_FOLDER}/${header} SYMBOLIC)
        endforeach()
    else()
        string(REPLACE "/" "_" name "${ARG_FOLDER}")
        set(root ${PROJECT_BINARY_DIR}/include/${name})
        get_filename_component(parent ${root}/${ARG_FOLDER} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${ARG_FOLDER} ${root}/${ARG_FOLDER} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
