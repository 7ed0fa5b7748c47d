#!/usr/bin/env bash
# Remakes the README's pictures in docs/: the editor while the built-in demo plays through
# "Drum Bus Para" (from scripts/screenshot-editor.sh), and the renderer's --plot of the demo
# through "Drum Room".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT

"$root/scripts/screenshot-editor.sh" "$shots"
mkdir -p "$root/docs"
cp "$shots/editor-playing-1.png" "$root/docs/editor.png"

"$root/scripts/build.sh" --target tollovane-render
"$build_dir/tools/render/tollovane-render" --preset "Drum Room" --discard --plot "$root/docs/render-plot.png"
echo "wrote $root/docs/editor.png and $root/docs/render-plot.png"
