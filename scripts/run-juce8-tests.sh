#!/usr/bin/env bash
# Builds Tollovane against JUCE 8.0.12, the version it is written for, in ./build-juce8 and runs
# every test there but the hour-long render (the sanitizer builds and fuzzing stay with the system
# JUCE). The JUCE sources come from an archive of them, extracted once into a folder of its own
# outside this checkout. Where the archive is missing it says so and succeeds: the leg is skipped.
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

# Keyed by the archive's contents, so a run reuses an earlier extraction but never a stale one.
juce_parent="${TMPDIR:-/tmp}/tollovane-juce-$(sha256sum "$archive" | cut -c1-16)"
if [ ! -f "$juce_parent/.extracted" ]; then
    rm -rf "$juce_parent"
    mkdir -p "$juce_parent"
    tar xzf "$archive" -C "$juce_parent"
    touch "$juce_parent/.extracted"
fi
juce_dir="$(dirname "$(find "$juce_parent" -mindepth 2 -maxdepth 2 -name CMakeLists.txt | head -n 1)")"
echo "Building against the JUCE tree in $juce_dir"

build_dir="$root/build-juce8"
TOLLOVANE_BUILD_DIR="$build_dir" TOLLOVANE_JUCE8_DIR="$juce_dir" "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" -LE long "$@"
