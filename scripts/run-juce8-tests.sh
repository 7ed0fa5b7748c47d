#!/usr/bin/env bash
# Builds Tollovane against JUCE 8.0.12, the version it is written for, in ./build-juce8 and runs
# every test there but the hour-long render (the sanitizer builds and fuzzing stay with the system
# JUCE). The JUCE sources come from an archive of them, extracted once into a folder of its own
# outside this checkout (scripts/vendor-tree.sh). Where the archive is missing it says so and
# succeeds: the leg is skipped. The CLAP and vst3proc are built and tested as in scripts/run-tests.sh.
# Usage: scripts/run-juce8-tests.sh [JUCE_ARCHIVE] [-- CTEST_ARGS...]
#        (default archive: ../shared/vendor/JUCE-8.0.12.tar.gz beside this checkout)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
archive="$root/../shared/vendor/JUCE-8.0.12.tar.gz"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    archive="$1"
    shift
fi
[ "${1:-}" = "--" ] && shift

if [ ! -f "$archive" ]; then
    echo "No JUCE 8 archive at $archive: the JUCE 8 build and tests are skipped."
    exit 0
fi

"$root/scripts/install-dependencies.sh"
# shellcheck source=clap-extensions.sh
source "$root/scripts/clap-extensions.sh"
# shellcheck source=vst3-sdk.sh
source "$root/scripts/vst3-sdk.sh"

juce_dir="$("$root/scripts/vendor-tree.sh" "$archive")"
echo "Building against the JUCE tree in $juce_dir"

build_dir="$root/build-juce8"
TOLLOVANE_BUILD_DIR="$build_dir" TOLLOVANE_JUCE8_DIR="$juce_dir" "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" -LE long "$@"
