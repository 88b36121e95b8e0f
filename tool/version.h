#pragma once
// The engine's version, written once: the script module's strings, the
// user agent and the pkg-config file (read by CMake) all come from here.
#define OSTREL_VERSION_MAJOR 5
#define OSTREL_VERSION_MINOR 0
#define OSTREL_VERSION_PATCH 2
#define OSTREL_VERSION_BUILD 25
#define OSTREL_REVISION 10562

#define OSTREL_STRINGIFY_(x) #x
#define OSTREL_STRINGIFY(x) OSTREL_STRINGIFY_(x)
// "5.0.2.25" and "10562".
#define OSTREL_VERSION_STRING                                                                                     \
    OSTREL_STRINGIFY(OSTREL_VERSION_MAJOR) "." OSTREL_STRINGIFY(OSTREL_VERSION_MINOR) "." OSTREL_STRINGIFY(   \
        OSTREL_VERSION_PATCH) "." OSTREL_STRINGIFY(OSTREL_VERSION_BUILD)
#define OSTREL_REVISION_STRING OSTREL_STRINGIFY(OSTREL_REVISION)

// Index 0 to 3 are the parts of the version, index 4 the build revision; any other index 0.
constexpr unsigned module_version(unsigned index) {
    constexpr unsigned parts[] = {OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, OSTREL_VERSION_PATCH,
                                  OSTREL_VERSION_BUILD, OSTREL_REVISION};
    return index < 5 ? parts[index] : 0;
}
