# Every source file below the given folders (relative to `root`), less those
# below the folders of `exclude` (relative to `root` as well).
function(ostrel_glob out root dirs exclude patterns)
    set(srcs "")
    foreach(d IN LISTS dirs)
        set(globs "")
        foreach(p IN LISTS patterns)
            list(APPEND globs ${root}/${d}/${p})
        endforeach()
        file(GLOB_RECURSE s CONFIGURE_DEPENDS ${globs})
        list(APPEND srcs ${s})
    endforeach()
    foreach(x IN LISTS exclude)
        list(FILTER srcs EXCLUDE REGEX "^${root}/${x}/")
    endforeach()
    set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# One static library per subsystem: every .cpp below the given folders
# (relative to the project root) belongs to it, except below EXCLUDE folders.
function(ostrel_library name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
    ostrel_glob(srcs ${PROJECT_SOURCE_DIR} "${A_DIRS}" "${A_EXCLUDE}" "*.cpp;*.c")
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# One GoogleTest executable per subsystem, from every .cpp below the given
# folders of tests/ (less the EXCLUDE folders of tests/); each test case becomes
# a CTest test.
function(ostrel_tests name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
    ostrel_glob(srcs ${PROJECT_SOURCE_DIR}/tests "${A_DIRS}" "${A_EXCLUDE}" "*.cpp")
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # Allocation failures must reach the code as null, not abort the sanitizer.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
        ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1")
endfunction()
