#!/usr/bin/env bash
# Runs the editor open/close check (tests/editor/gui) in a real window under Xvfb, with a home of its own,
# since it saves and deletes a preset. Exits with 77 (CTest's "skipped") where no X display can
# be had. The sanitizer build runs it through scripts/run-sanitizer-editor-check.sh.
# Usage: scripts/run-editor-check.sh CHECK_BINARY [--cycles N]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check="$1"
shift

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" "$root/scripts/run-with-xvfb.sh" "$check" "$@"
