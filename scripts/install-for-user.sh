#!/usr/bin/env bash
# Builds Tollovane and installs it for the current user only, where hosts look without root:
# the VST3 bundle into ~/.vst3, its factory presets into ~/.vst3/presets/Vennic Sound/Tollovane
# (beside any presets of your own saved there), the LV2 bundle into ~/.lv2, the CLAP into ~/.clap
# (where the CLAP extension's sources are at hand, see scripts/clap-extensions.sh), the standalone
# application (tollovane) and tollovane-render into ~/.local/bin. Run it again to update; remove
# those files to uninstall.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh" build
# shellcheck source=clap-extensions.sh
source "$root/scripts/clap-extensions.sh"
[ -f "$build_dir/CMakeCache.txt" ] || export TOLLOVANE_BUILD_TESTS=OFF
targets=(Tollovane_VST3 tollovane-vst3-preset-files Tollovane_LV2 Tollovane_Standalone tollovane-render)
if [ -n "${TOLLOVANE_CLAP_EXTENSIONS_DIR:-}" ]; then
    targets+=(Tollovane_CLAP)
fi
"$root/scripts/build.sh" --target "${targets[@]}"

artefacts="$build_dir/Tollovane_artefacts/Release"
mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin
for bundle in "VST3/Tollovane.vst3:$HOME/.vst3" "LV2/Tollovane.lv2:$HOME/.lv2"; do
    source="$artefacts/${bundle%%:*}"
    target="${bundle#*:}/$(basename "$source")"
    rm -rf "$target"
    cp -r "$source" "$target"
    echo "installed $target"
done
presets="$HOME/.vst3/presets/Vennic Sound/Tollovane"
mkdir -p "$presets"
install -m 644 "$build_dir"/vst3-presets/*.vstpreset "$presets"
echo "installed the factory presets into $presets"
if [ -n "${TOLLOVANE_CLAP_EXTENSIONS_DIR:-}" ]; then
    mkdir -p ~/.clap
    install -m 644 "$artefacts/CLAP/Tollovane.clap" ~/.clap/Tollovane.clap
    echo "installed ~/.clap/Tollovane.clap"
fi
install -m 755 "$artefacts/Standalone/Tollovane" ~/.local/bin/tollovane
install -m 755 "$build_dir/tools/render/tollovane-render" ~/.local/bin/tollovane-render
echo "installed ~/.local/bin/tollovane and ~/.local/bin/tollovane-render"
