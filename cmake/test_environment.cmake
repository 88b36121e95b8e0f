# The machine every test sees, the same on a bare CI machine and on a full
# desktop: the fonts the bootstrap installs and no others, one language and
# time zone, a home and XDG folders of their own under the build tree, no
# display, session bus, sound server, desktop settings or proxy of the user's,
# and none of the optional libraries a desktop adds that GTK, GLib or the
# sound library would load when present (input methods, the accessibility
# bridge, GIO modules, sound servers and sound library plug-ins).
# ostrel_test_environment() gives it to every test of the calling folder.
#
# Fonts: a fontconfig file made here lists the folders of the font packages
# in scripts/packages/fonts.list and the rules their packages and fontconfig's
# own package install (not the machine's local or user rules), with a cache
# of its own, built here so that tests only read it.
include_guard(GLOBAL)

set(OSTREL_TEST_ROOT ${PROJECT_BINARY_DIR}/test-environment)
set(test_home ${OSTREL_TEST_ROOT}/home)
set(test_runtime ${OSTREL_TEST_ROOT}/runtime)
# Only the home itself: what programs keep there they make as on a new account.
file(MAKE_DIRECTORY ${test_home} ${test_runtime})
# Programs refuse a runtime folder that others can enter.
file(CHMOD ${test_runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# Sound: the sound library tries a PulseAudio server first where its client
# library is installed, then ALSA, then JACK, and plays to no device when all
# fail. The tests' machine has no device: PulseAudio finds no server and
# starts none, JACK starts no server, and ALSA reads only this configuration,
# which defines no device (not the machine's cards, nor the plug-ins that route
# ALSA to a sound server). A test that wants sound asks for the null backend.
set(test_alsa_conf ${OSTREL_TEST_ROOT}/alsa.conf)
file(WRITE ${test_alsa_conf} "# The tests' sound: no ALSA device at all.\n")
set(test_pulse_conf ${OSTREL_TEST_ROOT}/pulse-client.conf)
file(WRITE ${test_pulse_conf} "autospawn = no\ndefault-server = unix:${test_runtime}/no-sound-server\n")
# GIO loads every module of its module folder (settings, virtual file
# systems, proxies, TLS, volume monitors) on first use: the tests' folder is empty.
set(test_gio_modules ${OSTREL_TEST_ROOT}/gio-modules)
file(MAKE_DIRECTORY ${test_gio_modules})

set(fonts_list ${PROJECT_SOURCE_DIR}/scripts/packages/fonts.list)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fonts_list})
file(STRINGS ${fonts_list} font_packages REGEX "^fonts-")
set(font_dirs "")
set(font_rules "")
foreach(package fontconfig-config ${font_packages})
    execute_process(COMMAND dpkg-query -L ${package} OUTPUT_VARIABLE files RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
        message(WARNING "${package} is not installed: the tests' fonts lack it (run scripts/bootstrap)")
        continue()
    endif()
    string(REPLACE "\n" ";" files "${files}")
    foreach(f IN LISTS files)
        if(f MATCHES "\\.(ttf|otf|ttc|pfb|otb)$")
            get_filename_component(dir ${f} DIRECTORY)
            list(APPEND font_dirs ${dir})
        elseif(f MATCHES "^/etc/fonts/conf\\.d/[^/]+\\.conf$" AND NOT f MATCHES "-(user|local)\\.conf$")
            list(APPEND font_rules ${f})
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES font_dirs)
list(SORT font_rules) # numbered: fontconfig's order
set(fonts_conf "")
if(font_dirs)
    set(fonts_conf ${OSTREL_TEST_ROOT}/fonts.conf)
    set(conf "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n")
    foreach(d IN LISTS font_dirs)
        string(APPEND conf "  <dir>${d}</dir>\n")
    endforeach()
    string(APPEND conf "  <cachedir>${OSTREL_TEST_ROOT}/fontconfig-cache</cachedir>\n")
    foreach(r IN LISTS font_rules)
        string(APPEND conf "  <include ignore_missing=\"yes\">${r}</include>\n")
    endforeach()
    string(APPEND conf "</fontconfig>\n")
    file(CONFIGURE OUTPUT ${fonts_conf} CONTENT "${conf}" @ONLY)
    find_program(FC_CACHE fc-cache)
    if(FC_CACHE)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env FONTCONFIG_FILE=${fonts_conf} ${FC_CACHE} OUTPUT_QUIET ERROR_QUIET)
    endif()
endif()

set(test_environment
    # Language and zone, whatever the user's.
    LANG=set:C.UTF-8 TZ=set:UTC
    LC_ALL=unset: LANGUAGE=unset: LC_CTYPE=unset: LC_NUMERIC=unset: LC_TIME=unset: LC_COLLATE=unset:
    LC_MONETARY=unset: LC_MESSAGES=unset: LC_PAPER=unset: LC_MEASUREMENT=unset:
    # A home and XDG folders of the tests' own; the system's shared data only.
    HOME=set:${test_home} XDG_CONFIG_HOME=set:${test_home}/.config XDG_CACHE_HOME=set:${test_home}/.cache
    XDG_DATA_HOME=set:${test_home}/.local/share XDG_STATE_HOME=set:${test_home}/.local/state XDG_RUNTIME_DIR=set:${test_runtime}
    XDG_DATA_DIRS=set:/usr/local/share:/usr/share XDG_CONFIG_DIRS=set:/etc/xdg
    XDG_CURRENT_DESKTOP=unset: XDG_SESSION_TYPE=unset: DESKTOP_SESSION=unset:
    # No display (tests that need one start their own X server), no session
    # bus, accessibility bus, settings daemon, virtual file systems, input
    # method or desktop scaling and theme.
    DISPLAY=unset: WAYLAND_DISPLAY=unset: GDK_BACKEND=unset: GDK_SCALE=unset: GDK_DPI_SCALE=unset: GDK_GL=unset:
    GTK_THEME=unset: GTK_MODULES=unset: GTK3_MODULES=unset: XMODIFIERS=unset: GTK_USE_PORTAL=unset:
    GTK_CSD=unset: GTK_OVERLAY_SCROLLING=unset: GTK_PATH=unset: GTK_EXE_PREFIX=unset: GTK_DATA_PREFIX=unset:
    DBUS_SESSION_BUS_ADDRESS=set:disabled: NO_AT_BRIDGE=set:1 GSETTINGS_BACKEND=set:memory GIO_USE_VFS=set:local
    GIO_MODULE_DIR=set:${test_gio_modules} GIO_EXTRA_MODULES=unset:
    # GTK's own input method (the one it chooses where no other is installed
    # for the language), never a daemon's module (IBus, Fcitx) the desktop adds.
    GTK_IM_MODULE=set:gtk-im-context-simple GTK_IM_MODULE_FILE=unset:
    # GLib's debugging switches of the user's (fatal warnings, debug lines).
    G_DEBUG=unset: G_MESSAGES_DEBUG=unset: G_SLICE=unset:
    # No sound device and no sound server (above).
    PULSE_SERVER=set:unix:${test_runtime}/no-sound-server PULSE_CLIENTCONFIG=set:${test_pulse_conf}
    ALSA_CONFIG_PATH=set:${test_alsa_conf} JACK_NO_START_SERVER=set:1 JACK_DEFAULT_SERVER=set:ostrel-tests-no-server
    # Loopback servers are reached directly.
    http_proxy=unset: HTTP_PROXY=unset: https_proxy=unset: HTTPS_PROXY=unset: all_proxy=unset: ALL_PROXY=unset:)
if(fonts_conf)
    list(APPEND test_environment FONTCONFIG_FILE=set:${fonts_conf})
endif()
set_property(GLOBAL PROPERTY OSTREL_TEST_ENVIRONMENT ${test_environment})

function(ostrel_apply_test_environment)
    get_property(tests DIRECTORY PROPERTY TESTS)
    get_property(environment GLOBAL PROPERTY OSTREL_TEST_ENVIRONMENT)
    if(tests)
        set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${environment})
    endif()
endfunction()

# Applied when the calling folder ends, so tests added after the call get it too.
macro(ostrel_test_environment)
    cmake_language(DEFER CALL ostrel_apply_test_environment)
endmacro()
