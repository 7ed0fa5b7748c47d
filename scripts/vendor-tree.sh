#!/usr/bin/env bash
# Prints the folder of an upstream source archive's tree (JUCE, the validators, the CLAP
# extension), extracting it first when needed. Each archive is extracted once, outside this
# checkout, into a folder keyed by its contents: later runs and other clones reuse it, and a
# changed archive never meets a stale tree. Third-party sources never enter the checkout.
# Usage: scripts/vendor-tree.sh ARCHIVE        (the tree is the archive's one top-level folder)
# Environment: TOLLOVANE_VENDOR_CACHE, the folder that holds the trees (default: $TMPDIR or /tmp).
set -euo pipefail
archive="$1"
cache="${TOLLOVANE_VENDOR_CACHE:-${TMPDIR:-/tmp}}"
name="$(basename "$archive" .tar.gz)"
parent="$cache/tollovane-$name-$(sha256sum "$archive" | cut -c1-16)"

if [ ! -f "$parent/.extracted" ]; then
    # Extract beside the final folder and rename, so a run stopped halfway leaves nothing usable
    # and two runs at once cannot see each other's half-written tree.
    staging="$(mktemp -d "$cache/tollovane-extracting.XXXXXX")"
    tar xzf "$archive" -C "$staging"
    touch "$staging/.extracted"
    rm -rf "$parent"
    mv -T "$staging" "$parent" 2>/dev/null || rm -rf "$staging"
fi

tree="$(find "$parent" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
[ -n "$tree" ] || { echo "vendor-tree.sh: $archive holds no folder" >&2; exit 1; }
echo "$tree"
