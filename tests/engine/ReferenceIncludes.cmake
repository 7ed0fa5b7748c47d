# Fails when the plain reference engine reaches any of the optimised engine's arithmetic: from
# source/dsp it may include only the named constants, the per-engine tables, the interpolator's
# table, the maths kernel sets and plain types, and those include nothing else of the engine.
# Otherwise the equivalence tests would compare the optimised code with itself.
# Usage: cmake -DSOURCE_DIR=<checkout> -P ReferenceIncludes.cmake
cmake_minimum_required(VERSION 3.22)

set(allowed
    EngineChannelState.h EngineModel.h MakeupConstants.h MeterReadings.h ParameterSnapshot.h PipelineConstants.h
    RatioMode.h
    colour/ColourConstants.h
    compressor/CompressorConstants.h compressor/HighRatioTuning.h
    limiter/InterpolatorTable.h limiter/LimiterConstants.h
    maths/AlwaysInline.h maths/FastMath.h maths/FloatComparison.h maths/MathKernels.h maths/SimdVector.h)

# Every header of source/dsp a file includes, as a path below source/dsp ("dsp/X.h" from anywhere,
# "X.h" relative to the including file's own folder inside source/dsp).
function(engine_includes file folder result)
    file(STRINGS "${file}" lines REGEX "^#include \"")
    set(found)
    foreach(line ${lines})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" path "${line}")
        if(path MATCHES "^dsp/")
            string(SUBSTRING "${path}" 4 -1 path)
            list(APPEND found "${path}")
        elseif(folder AND EXISTS "${SOURCE_DIR}/source/dsp/${folder}${path}")
            list(APPEND found "${folder}${path}")
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE plain_files "${SOURCE_DIR}/reference/*.h" "${SOURCE_DIR}/reference/*.cpp")
set(pending)
foreach(file ${plain_files})
    engine_includes("${file}" "" headers)
    foreach(header ${headers})
        list(APPEND pending "${header}|${file}")
    endforeach()
endforeach()

set(seen)
set(failures)
while(pending)
    list(POP_FRONT pending entry)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 header)
    list(GET parts 1 via)
    if(header IN_LIST seen)
        continue()
    endif()
    list(APPEND seen "${header}")
    if(NOT header IN_LIST allowed)
        list(APPEND failures "dsp/${header}, included through ${via}")
        continue()
    endif()
    get_filename_component(folder "${header}" DIRECTORY)
    if(folder)
        string(APPEND folder "/")
    endif()
    engine_includes("${SOURCE_DIR}/source/dsp/${header}" "${folder}" headers)
    foreach(next ${headers})
        list(APPEND pending "${next}|${SOURCE_DIR}/source/dsp/${header}")
    endforeach()
endwhile()

if(failures)
    list(JOIN failures "\n  " listed)
    message(FATAL_ERROR "The plain reference engine includes the optimised engine's arithmetic:\n  ${listed}")
endif()
list(LENGTH seen count)
message(STATUS "The plain reference engine reaches ${count} headers of source/dsp, all constants, tables, kernel sets or plain types")
