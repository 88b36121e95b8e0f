# Packs every file below `folder` with sar-pack into an archive and that
# archive into a generated C++ source holding it as the constant data
# `symbol` (with `symbol`_size); the source's path goes to `out`.
function(ostrel_pack_folder folder symbol out)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*)
    set(sar ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.sar)
    set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
    add_custom_command(OUTPUT ${sar}
        COMMAND sar-pack ${folder} ${sar} > ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.log
        DEPENDS sar-pack ${files}
        COMMENT "Packing ${folder}")
    add_custom_command(OUTPUT ${cpp}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${sar} -DOUTPUT=${cpp} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake
        DEPENDS ${sar} ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake)
    set(${out} ${cpp} PARENT_SCOPE)
endfunction()

# The built-in resource archive: every file of resources/ packed into constant
# data of the program, read through get_resource (tool/resources.h).
ostrel_pack_folder(${PROJECT_SOURCE_DIR}/resources ostrel_builtin_archive OSTREL_RESOURCE_CPP)
add_library(ostrel_resources STATIC ${PROJECT_SOURCE_DIR}/osx/resources.cpp ${OSTREL_RESOURCE_CPP})
target_include_directories(ostrel_resources PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ostrel_resources PUBLIC ostrel_tool)
