# vst3proc, the offline VST3 host the host tests drive, built on Steinberg's VST3 SDK: its module
# loader, the way its own hosts create and connect a plug-in's component and controller, and its
# preset file reader, so the VST3 and its preset files are checked against the SDK's own code.
#
# The SDK is never part of this checkout: TOLLOVANE_VST3_SDK_DIR points at its source tree (the one
# scripts/run-validators.sh builds Steinberg's validator from; scripts/vst3-sdk.sh extracts it).
# Without it vst3proc and the tests that use it are not built.
set(TOLLOVANE_VST3_SDK_DIR "" CACHE PATH
    "Path to the VST3 SDK's source tree; empty skips vst3proc and the VST3 preset file checks")

if(NOT TOLLOVANE_BUILD_TESTS)
    return()
endif()
if(NOT TOLLOVANE_VST3_SDK_DIR)
    message(STATUS "vst3proc skipped: TOLLOVANE_VST3_SDK_DIR is not set")
    return()
endif()
if(NOT EXISTS "${TOLLOVANE_VST3_SDK_DIR}/public.sdk/source/vst/hosting/plugprovider.cpp")
    message(FATAL_ERROR "TOLLOVANE_VST3_SDK_DIR (${TOLLOVANE_VST3_SDK_DIR}) holds no VST3 SDK hosting sources")
endif()

# What of the SDK a host needs, compiled as the SDK builds it, without our warnings.
set(sdk "${TOLLOVANE_VST3_SDK_DIR}")
add_library(tollovane_vst3_sdk_hosting STATIC
    "${sdk}/pluginterfaces/base/conststringtable.cpp"
    "${sdk}/pluginterfaces/base/coreiids.cpp"
    "${sdk}/pluginterfaces/base/funknown.cpp"
    "${sdk}/pluginterfaces/base/ustring.cpp"
    "${sdk}/base/source/baseiids.cpp"
    "${sdk}/base/source/fbuffer.cpp"
    "${sdk}/base/source/fdebug.cpp"
    "${sdk}/base/source/fobject.cpp"
    "${sdk}/base/source/fstreamer.cpp"
    "${sdk}/base/source/fstring.cpp"
    "${sdk}/base/source/updatehandler.cpp"
    "${sdk}/base/thread/source/fcondition.cpp"
    "${sdk}/base/thread/source/flock.cpp"
    "${sdk}/public.sdk/source/common/commoniids.cpp"
    "${sdk}/public.sdk/source/common/commonstringconvert.cpp"
    "${sdk}/public.sdk/source/common/memorystream.cpp"
    "${sdk}/public.sdk/source/common/threadchecker_linux.cpp"
    "${sdk}/public.sdk/source/vst/hosting/connectionproxy.cpp"
    "${sdk}/public.sdk/source/vst/hosting/hostclasses.cpp"
    "${sdk}/public.sdk/source/vst/hosting/module.cpp"
    "${sdk}/public.sdk/source/vst/hosting/module_linux.cpp"
    "${sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp"
    "${sdk}/public.sdk/source/vst/hosting/plugprovider.cpp"
    "${sdk}/public.sdk/source/vst/utility/stringconvert.cpp"
    "${sdk}/public.sdk/source/vst/vstinitiids.cpp"
    "${sdk}/public.sdk/source/vst/vstpresetfile.cpp")
target_include_directories(tollovane_vst3_sdk_hosting SYSTEM PUBLIC "${sdk}")
target_compile_features(tollovane_vst3_sdk_hosting PUBLIC cxx_std_17)
target_compile_definitions(tollovane_vst3_sdk_hosting PUBLIC SMTG_RENAME_ASSERT=1)
find_package(Threads REQUIRED)
target_link_libraries(tollovane_vst3_sdk_hosting PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)

pkg_check_modules(TOLLOVANE_VST3PROC_DEPS REQUIRED IMPORTED_TARGET sndfile)
add_executable(vst3proc tools/hosting/vst3proc.cpp)
set_target_properties(vst3proc PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tools/hosting")
# Single precision without fused multiply-add, as the plug-in computes.
target_compile_options(vst3proc PRIVATE -Wall -Wextra -ffp-contract=off)
target_link_libraries(vst3proc PRIVATE tollovane_vst3_sdk_hosting PkgConfig::TOLLOVANE_VST3PROC_DEPS)
