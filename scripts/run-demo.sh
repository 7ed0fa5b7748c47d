#!/usr/bin/env bash
# Command one: installs what is needed, builds the renderer and renders the built-in demo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh" build
# A first build leaves out the tests and benchmarks, whose libraries only command two installs.
[ -f "$build_dir/CMakeCache.txt" ] || export TOLLOVANE_BUILD_TESTS=OFF
"$root/scripts/build.sh" --target tollovane-render
"$build_dir/tools/render/tollovane-render" -o "$build_dir/tollovane-demo.wav" "$@"
