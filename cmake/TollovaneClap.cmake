# The CLAP plug-in, Tollovane.clap, and clapproc, the offline CLAP host the host tests drive.
#
# JUCE has no CLAP wrapper of its own; the community extension clap-juce-extensions adds one. It is
# never part of this checkout: TOLLOVANE_CLAP_EXTENSIONS_DIR points at its source tree, cloned with
# its submodules (the CLAP headers and clap-helpers in clap-libs/). Without it nothing here is built
# and everything else builds as before.
set(TOLLOVANE_CLAP_EXTENSIONS_DIR "" CACHE PATH
    "Path to a clap-juce-extensions source tree with its clap-libs; empty skips the CLAP plug-in")

if(NOT TOLLOVANE_CLAP_EXTENSIONS_DIR)
    message(STATUS "CLAP skipped: TOLLOVANE_CLAP_EXTENSIONS_DIR is not set")
    return()
endif()
if(NOT EXISTS "${TOLLOVANE_CLAP_EXTENSIONS_DIR}/clap-libs/clap/include/clap/clap.h")
    message(FATAL_ERROR "TOLLOVANE_CLAP_EXTENSIONS_DIR (${TOLLOVANE_CLAP_EXTENSIONS_DIR}) holds no "
                        "clap-libs/clap: clone clap-juce-extensions with its submodules")
endif()

# The extension's wrapper with our fixes (patches/clap-juce-extensions), on a copy in the build folder.
include(cmake/TollovanePatchedCopy.cmake)
set(tollovane_clap_extensions "${CMAKE_CURRENT_BINARY_DIR}/clap-juce-extensions-src")
tollovane_patched_copy(clap-juce-extensions "${TOLLOVANE_CLAP_EXTENSIONS_DIR}" "${tollovane_clap_extensions}")
add_subdirectory("${tollovane_clap_extensions}" "${CMAKE_CURRENT_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)

set(TOLLOVANE_CLAP_ID "com.vennicsound.tollovane")

# Parameter events split the host's block at the event's sample (a resolution of one sample): a
# host's automation takes effect where the host put it, not at the start of the block it falls in.
# The wrapper rounds any coarser resolution so that an event inside a block still takes effect at
# the block's start.
# The choices (and the switch) have their own ranges, their steps 0 to N-1, and are stepped, so hosts
# draw them as lists; the continuous parameters keep CLAP values from 0 to 1. Values a host recorded
# while the choices ran from 0 to 1 still land on the choice they chose (patches/clap-juce-extensions).
# The custom factory is the preset discovery (source/clap/ClapEntry.cpp).
clap_juce_extensions_plugin(TARGET Tollovane
    CLAP_ID "${TOLLOVANE_CLAP_ID}"
    CLAP_FEATURES audio-effect compressor limiter distortion stereo
    CLAP_MANUAL_URL "${TOLLOVANE_LV2_URI}"
    CLAP_SUPPORT_URL "mailto:support@vennicsound.com"
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 1
    CLAP_USE_JUCE_PARAMETER_RANGES DISCRETE
    CLAP_SUPPORTS_CUSTOM_FACTORY 1)

# The extension links itself into the plug-in's shared code, which every format and every program
# running the processor uses; only the CLAP wrapper needs it. Without this the shared code, and
# everything built on it, would compile differently depending on whether the CLAP is built.
foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries Tollovane ${property})
    list(REMOVE_ITEM libraries clap_juce_extensions)
    set_target_properties(Tollovane PROPERTIES ${property} "${libraries}")
endforeach()

# As the other formats: the wrapper around the top of the stack, here the CLAP's own layer. The
# target compiles the extension's wrapper, whose fixed-size name copies GCC warns about, and the two
# functions the wrapper calls into the plug-in, so that its createPluginFilter is the CLAP's; the
# rest of our code compiles in the libraries.
add_subdirectory(source/clap)
target_sources(Tollovane_CLAP PRIVATE source/clap/ClapEntry.cpp)
target_link_libraries(Tollovane_CLAP PRIVATE clap_juce_extensions tollovane_clap)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(Tollovane_CLAP PRIVATE -Wno-stringop-truncation)
endif()
add_dependencies(Tollovane_All Tollovane_CLAP)

# The offline CLAP host the host tests drive; C against the CLAP headers only, like lv2proc against
# lilv.
if(TOLLOVANE_BUILD_TESTS)
    pkg_check_modules(TOLLOVANE_CLAPPROC_DEPS REQUIRED IMPORTED_TARGET sndfile x11)
    add_executable(clapproc tools/hosting/clapproc.c)
    set_target_properties(clapproc PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tools/hosting"
        C_STANDARD 11
        C_STANDARD_REQUIRED ON)
    target_include_directories(clapproc PRIVATE "${tollovane_clap_extensions}/clap-libs/clap/include")
    # Single precision without fused multiply-add, as the renderer computes automation values.
    target_compile_options(clapproc PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off)
    target_link_libraries(clapproc PRIVATE PkgConfig::TOLLOVANE_CLAPPROC_DEPS ${CMAKE_DL_LIBS} m)
endif()
