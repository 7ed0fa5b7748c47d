#!/usr/bin/env bash
# Configures and builds Tollovane in ./build (Release). Extra arguments go to the build step,
# for example a target name: scripts/build.sh --target tollovane-render
# Environment: TOLLOVANE_BUILD_DIR (another build folder), TOLLOVANE_JUCE8_DIR (a JUCE 8 source
# tree to build against instead of the system JUCE package), TOLLOVANE_CLAP_EXTENSIONS_DIR (the
# CLAP extension's source tree: builds the CLAP too), TOLLOVANE_VST3_SDK_DIR (the VST3 SDK's source
# tree: builds vst3proc for the tests), TOLLOVANE_BUILD_TESTS (ON or OFF: build the tests and
# benchmarks, which need the packages of the full dependency set).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"
# shellcheck source=compiler-cache.sh
source "$root/scripts/compiler-cache.sh"

configure=(-DCMAKE_BUILD_TYPE=Release "${compiler_cache[@]}")
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    configure+=(-G Ninja)
fi
if [ -n "${TOLLOVANE_BUILD_TESTS:-}" ]; then
    configure+=("-DTOLLOVANE_BUILD_TESTS=$TOLLOVANE_BUILD_TESTS" "-DTOLLOVANE_BUILD_BENCHMARKS=$TOLLOVANE_BUILD_TESTS")
fi
if [ -n "${TOLLOVANE_JUCE8_DIR:-}" ]; then
    configure+=("-DTOLLOVANE_JUCE8_DIR=$TOLLOVANE_JUCE8_DIR")
fi
if [ -n "${TOLLOVANE_CLAP_EXTENSIONS_DIR:-}" ]; then
    configure+=("-DTOLLOVANE_CLAP_EXTENSIONS_DIR=$TOLLOVANE_CLAP_EXTENSIONS_DIR")
fi
if [ -n "${TOLLOVANE_VST3_SDK_DIR:-}" ]; then
    configure+=("-DTOLLOVANE_VST3_SDK_DIR=$TOLLOVANE_VST3_SDK_DIR")
fi

cmake -S "$root" -B "$build_dir" "${configure[@]}"
cmake --build "$build_dir" --parallel "$(nproc)" "$@"
