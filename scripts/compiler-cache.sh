# Sourced by the scripts that configure a build: compile through ccache where it is installed.
# Every build folder (the system JUCE, JUCE 8, the sanitizer builds) shares one cache, and paths
# inside the checkout are hashed relative to it, so a fresh clone elsewhere reuses what an earlier
# one compiled. Sets compiler_cache to the arguments for CMake's configure step.
compiler_cache=()
if command -v ccache >/dev/null; then
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    # JUCE compiled five ways (two versions, three sanitizer builds' worth) with the tests.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
fi
