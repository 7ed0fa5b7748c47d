# JUCE's LV2 wrapper with our fixes (patches/juce_audio_plugin_client-<JUCE version>): the LV2 target
# compiles its wrapper from a patched copy of the juce_audio_plugin_client module in the build folder,
# for the system JUCE package and for a JUCE source tree alike. The rest of JUCE stays where it is.
include(cmake/TollovanePatchedCopy.cmake)

get_target_property(tollovane_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(tollovane_plugin_client "${tollovane_juce_modules}/juce_audio_plugin_client")
file(STRINGS "${tollovane_plugin_client}/juce_audio_plugin_client.h" tollovane_client_version
     REGEX "^[ \t]*version:[ \t]*[0-9.]+")
string(REGEX MATCH "[0-9.]+$" tollovane_client_version "${tollovane_client_version}")
if(NOT EXISTS "${PROJECT_SOURCE_DIR}/patches/juce_audio_plugin_client-${tollovane_client_version}")
    message(FATAL_ERROR "No patches/juce_audio_plugin_client-${tollovane_client_version} for JUCE "
                        "${tollovane_client_version}: Tollovane builds against JUCE 7.0.5 or 8.0.12")
endif()

set(tollovane_plugin_client_copy "${CMAKE_CURRENT_BINARY_DIR}/juce_audio_plugin_client-src")
tollovane_patched_copy(juce_audio_plugin_client-${tollovane_client_version}
                       "${tollovane_plugin_client}" "${tollovane_plugin_client_copy}")

# The wrapper reaches the LV2 target as a source of JUCE's interface library for the format, beside
# the module's other wrappers (compiled empty there), which stay where they are.
set(tollovane_lv2_wrapper "juce_audio_plugin_client_LV2.cpp")
get_target_property(tollovane_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(TRANSFORM tollovane_lv2_sources REPLACE "^${tollovane_plugin_client}/${tollovane_lv2_wrapper}$"
     "${tollovane_plugin_client_copy}/${tollovane_lv2_wrapper}")
set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${tollovane_lv2_sources}")
