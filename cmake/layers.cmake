# An include root per layer: a folder of the build tree holding links to the
# folders that cmake/layers.txt allows that layer, and to nothing else, so
# that an include of a higher folder does not compile.
set(LAYER_TABLE ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LAYER_TABLE})

# The include root of `layer`, made on first use.
function(layer_include_root layer root_var)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    file(STRINGS ${LAYER_TABLE} line REGEX "^${layer}:")
    if(NOT line)
        message(FATAL_ERROR "${LAYER_TABLE} names no layer ${layer}")
    endif()
    string(REGEX REPLACE "^${layer}: *" "" folders "${line}")
    separate_arguments(folders)
    # Only links lie here; removing one never touches what it leads to.
    file(GLOB old_links LIST_DIRECTORIES true ${root}/*)
    if(old_links)
        file(REMOVE ${old_links})
    endif()
    file(MAKE_DIRECTORY ${root})
    foreach(folder ${folders})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    set(${root_var} ${root} PARENT_SCOPE)
endfunction()
