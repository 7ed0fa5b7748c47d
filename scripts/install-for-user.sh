#!/usr/bin/env bash
# Builds Tollovane and installs it for the current user only, where hosts look without root:
# the VST3 bundle into ~/.vst3, the LV2 bundle into ~/.lv2, the standalone application
# (tollovane) and tollovane-render into ~/.local/bin. Run it again to update; remove those four
# to uninstall.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh" build
[ -f "$build_dir/CMakeCache.txt" ] || export TOLLOVANE_BUILD_TESTS=OFF
"$root/scripts/build.sh" --target Tollovane_VST3 Tollovane_LV2 Tollovane_Standalone tollovane-render

artefacts="$build_dir/Tollovane_artefacts/Release"
mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin
for bundle in "VST3/Tollovane.vst3:$HOME/.vst3" "LV2/Tollovane.lv2:$HOME/.lv2"; do
    source="$artefacts/${bundle%%:*}"
    target="${bundle#*:}/$(basename "$source")"
    rm -rf "$target"
    cp -r "$source" "$target"
    echo "installed $target"
done
install -m 755 "$artefacts/Standalone/Tollovane" ~/.local/bin/tollovane
install -m 755 "$build_dir/tools/render/tollovane-render" ~/.local/bin/tollovane-render
echo "installed ~/.local/bin/tollovane and ~/.local/bin/tollovane-render"
