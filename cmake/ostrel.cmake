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
# Compiled eight files to a unit, as the tests are: a clean build takes a
# fraction of the time. The ALONE files (relative to the project root) define
# file-private names that another file of the library defines too: each
# compiles on its own.
function(ostrel_library name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;EXCLUDE;ALONE" ${ARGN})
    ostrel_glob(srcs ${PROJECT_SOURCE_DIR} "${A_DIRS}" "${A_EXCLUDE}" "*.cpp;*.c")
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    if(A_ALONE)
        list(TRANSFORM A_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
        set_source_files_properties(${A_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

# Gives a test executable the precompiled tests/precompiled.h. A variant
# compiles it with the usage of the library ostrel_<variant> (its flags must
# match the executable's, or the compiler refuses the header), and the html
# variant compiles tests/precompiled_html.h. Each header is compiled once, in
# a small target of its own, and every test executable of its variant reuses
# it: one compile per executable took minutes of a two-core build.
function(ostrel_test_pch name)
    set(variant common)
    set(header ${PROJECT_SOURCE_DIR}/tests/precompiled.h)
    set(deps GTest::gtest)
    if(ARGC GREATER 1)
        set(variant ${ARGV1})
        list(APPEND deps ostrel_${variant})
        if(EXISTS ${PROJECT_SOURCE_DIR}/tests/precompiled_${variant}.h)
            set(header ${PROJECT_SOURCE_DIR}/tests/precompiled_${variant}.h)
        endif()
    endif()
    set(pch ostrel_test_pch_${variant})
    if(NOT TARGET ${pch})
        add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/tests/precompiled.cpp)
        target_include_directories(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
        target_link_libraries(${pch} PRIVATE ${deps})
        target_precompile_headers(${pch} PRIVATE ${header})
        # Compiled as the executables' own files are, or the compiler
        # refuses the header for them.
        set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${pch} PRIVATE -fPIE)
        if(OSTREL_PCH_LAUNCHER)
            set_target_properties(${pch} PROPERTIES CXX_COMPILER_LAUNCHER "${OSTREL_PCH_LAUNCHER}")
        endif()
    endif()
    target_precompile_headers(${name} REUSE_FROM ${pch})
    if(OSTREL_PCH_LAUNCHER)
        set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${OSTREL_PCH_LAUNCHER}")
    endif()
endfunction()

# One GoogleTest executable per subsystem, from every .cpp below the given
# folders of tests/ (less the EXCLUDE folders of tests/), run as SHARDS CTest
# tests (see ostrel_gtest_shards).
function(ostrel_tests name)
    cmake_parse_arguments(A "" "SHARDS;PCH" "DIRS;DEPS;EXCLUDE;ALONE" ${ARGN})
    ostrel_glob(srcs ${PROJECT_SOURCE_DIR}/tests "${A_DIRS}" "${A_EXCLUDE}" "*.cpp")
    add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/sanitizer_options.cpp)
    # Test files share most of what they instantiate (the fixtures, the
    # engine's templates, GoogleTest's): compiled eight to a unit, the test
    # build takes less than half the time.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in an anonymous namespace of an included file is as private
    # to its unit as it was to its file.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    ostrel_test_pch(${name} ${A_PCH})
    if(NOT A_SHARDS)
        set(A_SHARDS 1)
    endif()
    ostrel_gtest_shards(${name} ${A_SHARDS} ALONE ${A_ALONE})
endfunction()

# Runs a GoogleTest executable as `shards` CTest tests, `<name>.<i>of<n>`,
# each one process running every n-th case (GoogleTest's own sharding).
# A process per case would cost seconds of sanitizer start-up for each of
# thousands of cases; a few shards per executable keep every core busy.
# A failing or crashing case is named by GoogleTest's own output, which
# --output-on-failure shows. The ALONE cases (full names) test what happens
# once per process: each runs as a test of its own, in a process of its own.
function(ostrel_gtest_shards name shards)
    cmake_parse_arguments(A "" "" "ALONE" ${ARGN})
    # A shard takes well under a minute on two loaded cores; a hang must not
    # hold the run for long.
    set(timeout 300)
    set(filter "")
    foreach(c IN LISTS A_ALONE)
        add_test(NAME ${name}.${c} COMMAND ${name} --gtest_filter=${c})
        set_tests_properties(${name}.${c} PROPERTIES TIMEOUT ${timeout})
        string(APPEND filter ":${c}")
    endforeach()
    if(filter)
        string(SUBSTRING "${filter}" 1 -1 filter)
        set(filter "GTEST_FILTER=-${filter}")
    endif()
    foreach(i RANGE 1 ${shards})
        math(EXPR index "${i} - 1")
        set(test ${name}.${i}of${shards})
        set(env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index} ${filter})
        add_test(NAME ${test} COMMAND ${name})
        set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${env}")
    endforeach()
endfunction()

# The shell's heap is jemalloc's, linked into the program: its malloc, defined
# there, serves every library of the process. glibc's coalesces a freed block
# with its neighbours, at once or at the next large request; once an
# application has rebuilt a list, those neighbours lie scattered over the
# heap, and removing elements waited on them (the later rebuilds of a list
# took half again as long as the first). Blocks kept apart by size class
# need no such walk. Sanitizer and fuzzing builds keep their own allocator.
function(ostrel_link_shell_allocator target)
    if(OSTREL_SANITIZE OR OSTREL_FUZZ)
        return()
    endif()
    find_library(OSTREL_JEMALLOC_PIC NAMES libjemalloc_pic.a REQUIRED)
    target_link_libraries(${target} PRIVATE ${OSTREL_JEMALLOC_PIC} pthread ${CMAKE_DL_LIBS} m)
    # The engine finds its control entry at run time (huge pages while a
    # large document loads).
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=mallctl)
endfunction()

# A shared library bound on first call rather than at load
# (tool/lazy_library.h): `target` compiles with the library's soname, read
# from `files` (the library the linker would have taken, first of a
# pkg-config module's list), as the definition OSTREL_SONAME_<name>, and does
# not link it.
function(ostrel_lazy_library target name files)
    list(GET files 0 file)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT dump MATCHES "SONAME +([^ \n]+)")
        message(FATAL_ERROR "no soname found in ${file}")
    endif()
    target_compile_definitions(${target} PRIVATE OSTREL_SONAME_${name}="${CMAKE_MATCH_1}")
endfunction()
