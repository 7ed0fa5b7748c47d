#!/usr/bin/env bash
# Command two: installs what is needed, builds everything and runs every test through CTest. The
# CLAP is built and tested too where its extension's archive is at hand (scripts/clap-extensions.sh),
# and vst3proc, the VST3 host of the VST3 preset file checks, where the VST3 SDK's is
# (scripts/vst3-sdk.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh"
# shellcheck source=clap-extensions.sh
source "$root/scripts/clap-extensions.sh"
# shellcheck source=vst3-sdk.sh
source "$root/scripts/vst3-sdk.sh"
TOLLOVANE_BUILD_TESTS=ON "$root/scripts/build.sh"
# Everything but the hour-long render (ctest -L long runs it).
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" -LE long "$@"
