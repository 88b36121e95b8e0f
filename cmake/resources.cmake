# The built-in resource archive: every file of resources/ packed by sar-pack
# into constant data of the program (generated in the build tree), read
# through get_resource (osx/resources.h).
file(GLOB_RECURSE OSTREL_RESOURCE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
set(OSTREL_RESOURCE_SAR ${PROJECT_BINARY_DIR}/resources/builtin.sar)
set(OSTREL_RESOURCE_CPP ${PROJECT_BINARY_DIR}/resources/builtin_archive.cpp)
add_custom_command(OUTPUT ${OSTREL_RESOURCE_SAR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/resources
    COMMAND sar-pack ${PROJECT_SOURCE_DIR}/resources ${OSTREL_RESOURCE_SAR} > ${PROJECT_BINARY_DIR}/resources/pack.log
    DEPENDS sar-pack ${OSTREL_RESOURCE_FILES}
    COMMENT "Packing the built-in resources")
add_custom_command(OUTPUT ${OSTREL_RESOURCE_CPP}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${OSTREL_RESOURCE_SAR} -DOUTPUT=${OSTREL_RESOURCE_CPP}
        -DSYMBOL=ostrel_builtin_archive -P ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake
    DEPENDS ${OSTREL_RESOURCE_SAR} ${PROJECT_SOURCE_DIR}/cmake/embed_bytes.cmake)
add_library(ostrel_resources STATIC ${PROJECT_SOURCE_DIR}/osx/resources.cpp ${OSTREL_RESOURCE_CPP})
target_include_directories(ostrel_resources PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ostrel_resources PUBLIC ostrel_tool)
