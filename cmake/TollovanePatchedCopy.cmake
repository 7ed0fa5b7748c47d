# Third-party sources we build (the CLAP extension, JUCE) are never edited where they lie: the
# upstream archive, a clone or Debian's package stays as it is. Where we change them, the change is a
# patch under patches/, and the build works on a copy of the tree with the patches applied.

find_program(TOLLOVANE_PATCH_PROGRAM patch REQUIRED)

# Copies `source` into `destination` and applies every patches/<name>/*.patch in name order. The
# copy is made again only when the source folder or a patch changed, so a configure that changes
# neither recompiles nothing.
function(tollovane_patched_copy name source destination)
    file(GLOB patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/patches/${name}/*.patch")
    list(SORT patches)
    set(fingerprint "${source}")
    foreach(patch ${patches})
        file(SHA256 "${patch}" hash)
        string(APPEND fingerprint "\n${hash}")
    endforeach()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    set(stamp "${destination}/.tollovane-patched")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
        if(previous STREQUAL fingerprint)
            return()
        endif()
    endif()

    message(STATUS "Copying ${source} to ${destination} and applying patches/${name}")
    # A plain copy, not file(COPY): the copied files must be newer than anything built from an
    # earlier copy, or a patch taken away would leave its objects looking up to date.
    file(REMOVE_RECURSE "${destination}")
    get_filename_component(parent "${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    execute_process(COMMAND cp -R "${source}" "${destination}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${destination}/.git")
    foreach(patch ${patches})
        execute_process(
            COMMAND "${TOLLOVANE_PATCH_PROGRAM}" --forward --batch --silent -p1 -i "${patch}"
            WORKING_DIRECTORY "${destination}"
            RESULT_VARIABLE failed
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch} does not apply to ${source}:\n${output}")
        endif()
    endforeach()
    file(WRITE "${stamp}" "${fingerprint}")
endfunction()
