# The sanitizer build's list of leaks not to report (cmake/leaks.supp) is
# built into every program it makes, zelto, the tools and the tests alike, as
# the sanitizer's default suppressions: a run outside the tests' environment
# is judged as the tests' are, and no copy of the list is kept anywhere.
include_guard(GLOBAL)

# The executables of a folder and of the folders below it.
function(ostrel_executables_below out dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    set(found "")
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND found ${t})
        endif()
    endforeach()
    foreach(d IN LISTS subdirs)
        ostrel_executables_below(below ${d})
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once every target exists.
function(ostrel_builtin_leak_suppressions)
    set(list ${PROJECT_SOURCE_DIR}/cmake/leaks.supp)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    file(STRINGS ${list} patterns REGEX "^[^#]")
    set(text "")
    foreach(p IN LISTS patterns)
        string(STRIP "${p}" p)
        string(APPEND text "           \"${p}\\n\"\n")
    endforeach()
    set(source ${PROJECT_BINARY_DIR}/leak_suppressions.c)
    # The leaks passed over are expected: no table of them at every exit.
    file(CONFIGURE OUTPUT ${source} CONTENT
        "/* Made from cmake/leaks.supp by cmake/sanitizer.cmake. */
const char* __lsan_default_suppressions(void) {
    return
@text@           \"\";
}

const char* __lsan_default_options(void) { return \"print_suppressions=0\"; }
" @ONLY)
    add_library(ostrel_leak_suppressions OBJECT ${source})
    ostrel_executables_below(programs ${PROJECT_SOURCE_DIR})
    foreach(t IN LISTS programs)
        target_sources(${t} PRIVATE $<TARGET_OBJECTS:ostrel_leak_suppressions>)
    endforeach()
endfunction()
