#!/usr/bin/env bash
# Checks a build's plug-ins with the validators plug-in developers and hosts trust:
#   pluginval        strictness 10 on the VST3 and on the LV2, editor tests included, on a
#                    virtual display; each run has a home folder of its own (the editor may save
#                    presets);
#   VST3 validator   Steinberg's, on the VST3: one finding is accepted, the single program with
#                    an empty name (the plug-in has one program, named ""), and nothing else;
#   lv2_validate     the LV2 bundle's Turtle: none in the bundle's own files, and exactly the
#                    findings listed in scripts/lv2-validate-known-findings.txt in the Turtle
#                    JUCE's LV2 wrapper generates.
# pluginval (against JUCE 8.0.12) and the VST3 validator are built from their source archives
# once, outside this checkout, in folders keyed by the archives' contents, and reused by later
# runs and other clones. Where an archive is missing, the validators that need it are skipped,
# saying so, and the others run. Logs go to BUILD_DIR/validators. Prints a line per validator with
# the time it took; exits non-zero when any validator fails.
# Usage: scripts/run-validators.sh [BUILD_DIR]          (default: build/)
# Environment: TOLLOVANE_VENDOR_DIR, the folder holding the archives (default: ../shared/vendor
# beside this checkout); TOLLOVANE_VENDOR_CACHE, where trees and builds go (see vendor-tree.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)"
vendor="${TOLLOVANE_VENDOR_DIR:-$root/../shared/vendor}"
cache="${TOLLOVANE_VENDOR_CACHE:-${TMPDIR:-/tmp}}"
juce_archive="$vendor/JUCE-8.0.12.tar.gz"
pluginval_archive="$vendor/pluginval-1.0.3-6b028fd.tar.gz"
validator_archive="$vendor/vst3sdk-3.7.13-validator.tar.gz"
known_lv2_findings="$root/scripts/lv2-validate-known-findings.txt"
# The one finding Steinberg's validator may report: the plug-in's single program has no name.
accepted_vst3_error="Programlist 000->Program 000: has no name!!!"
# shellcheck source=compiler-cache.sh
source "$root/scripts/compiler-cache.sh"

"$root/scripts/install-dependencies.sh"

logs="$build_dir/validators"
rm -rf "$logs"
mkdir -p "$logs"
homes="$(mktemp -d)"
trap 'rm -rf "$homes"' EXIT

summary=()
failed=0
# Records a validator's outcome: report NAME STATUS TEXT START_SECONDS
report() {
    summary+=("$(printf '%-16s %-8s %5d s  %s' "$1" "$2" "$((SECONDS - $4))" "$3")")
    [ "$2" != failed ] || failed=1
}

archive_key() {
    sha256sum "$1" | cut -c1-16
}

# Prints the first of the given archives that is missing; fails when all are at hand.
missing_archive() {
    local archive
    for archive in "$@"; do
        [ -f "$archive" ] || { echo "$archive"; return 0; }
    done
    return 1
}

# Runs a build step with its output in LOG; on failure shows the end of it.
logged() {
    local log="$1"
    shift
    if ! "$@" >> "$log" 2>&1; then
        tail -n 30 "$log" >&2
        return 1
    fi
}

# Builds (once) pluginval from its archive against the JUCE 8 tree, and prints the program. The
# upstream tree stays as extracted: the build works on a copy with JUCE linked in and with JUCE
# 8's replacement for addDefaultFormats, which 8.0.12 removed.
build_pluginval() {
    local folder
    folder="$cache/tollovane-pluginval-build-$(archive_key "$pluginval_archive")-juce-$(archive_key "$juce_archive")"
    local program="$folder/build/pluginval_artefacts/Release/pluginval"
    local log="$logs/pluginval-build.log"
    mkdir -p "$folder" || return 1
    # One build per folder at a time, for CI runs of two clones at once.
    exec {lock}> "$folder/.lock" && flock "$lock" || return 1

    if [ ! -x "$program" ]; then
        local tree juce_tree
        tree="$("$root/scripts/vendor-tree.sh" "$pluginval_archive")" || return 1
        juce_tree="$("$root/scripts/vendor-tree.sh" "$juce_archive")" || return 1
        if [ ! -f "$folder/source/.prepared" ]; then
            rm -rf "$folder/source" && cp -a "$tree" "$folder/source" || return 1
            local file
            for file in Source/CommandLine.cpp Source/MainComponent.cpp Source/PluginTests.cpp; do
                if ! grep -q 'formatManager\.addDefaultFormats();' "$folder/source/$file"; then
                    echo "$pluginval_archive: $file no longer calls addDefaultFormats" >&2
                    return 1
                fi
                sed -i 's/formatManager\.addDefaultFormats();/juce::addDefaultFormatsToManager (formatManager);/' \
                    "$folder/source/$file" || return 1
            done
            rm -rf "$folder/source/modules/juce" && ln -s "$juce_tree" "$folder/source/modules/juce" \
                && touch "$folder/source/.prepared" || return 1
        fi
        logged "$log" cmake -S "$folder/source" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            "${compiler_cache[@]}" || return 1
        logged "$log" cmake --build "$folder/build" --parallel "$(nproc)" --target pluginval || return 1
    fi
    echo "$program"
}

# Builds (once) Steinberg's validator from its archive, and prints the program.
build_vst3_validator() {
    local folder
    folder="$cache/tollovane-vst3-validator-build-$(archive_key "$validator_archive")"
    local program="$folder/build/bin/Release/validator"
    local log="$logs/vst3-validator-build.log"
    mkdir -p "$folder" || return 1
    exec {lock}> "$folder/.lock" && flock "$lock" || return 1

    if [ ! -x "$program" ]; then
        local tree
        tree="$("$root/scripts/vendor-tree.sh" "$validator_archive")" || return 1
        logged "$log" cmake -S "$tree" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF "${compiler_cache[@]}" || return 1
        logged "$log" cmake --build "$folder/build" --parallel "$(nproc)" --target validator || return 1
    fi
    echo "$program"
}

# pluginval on one bundle: run_pluginval PROGRAM FORMAT BUNDLE
run_pluginval() {
    local start=$SECONDS log="$logs/pluginval-$2.log"
    if HOME="$(mktemp -d "$homes/XXXXXX")" "$root/scripts/run-with-xvfb.sh" "$1" --strictness-level 10 --timeout-ms 120000 \
        --output-dir "$logs/pluginval-$2" --validate "$3" > "$log" 2>&1; then
        report "pluginval $2" passed "$(grep -c '^Starting tests in: ' "$log") test groups at strictness 10, editor included; $(grep -m1 '^Random seed: ' "$log")" "$start"
    else
        grep -E '^!!!|FAIL' "$log" | head -n 20 >&2 || true
        report "pluginval $2" failed "see $log" "$start"
    fi
}

# Steinberg's validator on the VST3: passes when its one failure is the accepted finding.
run_vst3_validator() {
    local start=$SECONDS log="$logs/vst3-validator.log"
    HOME="$(mktemp -d "$homes/XXXXXX")" "$1" "$2" > "$log" 2>&1 || true
    local result errors
    result="$(grep -m1 '^Result: ' "$log" || true)"
    errors="$(grep -E '^ERROR: |Failed to (setup|teardown) test' "$log" || true)"
    if [[ "$result" =~ ^Result:\ [1-9][0-9]*\ tests\ passed,\ 1\ tests\ failed$ ]] \
        && [ "$errors" = "ERROR: $accepted_vst3_error" ]; then
        report "VST3 validator" passed "$result; the one failure is the accepted unnamed program" "$start"
    else
        echo "VST3 validator: ${result:-no result}; its errors, of which only \"$accepted_vst3_error\" is accepted:" >&2
        echo "${errors:-(none)}" >&2
        report "VST3 validator" failed "${result:-no result}; see $log" "$start"
    fi
}

# lv2_validate's findings one a line, "message | subject | property | object", with the LV2
# namespaces written as prefixes and blank nodes, whose names change with the files, as [].
lv2_findings() {
    awk '
        /^error: / { if (finding != "") print finding; finding = substr($0, 8); next }
        /^[ \t]+[^ \t]/ && finding != "" {
            sub(/^[ \t]+/, "")
            finding = finding " | " ($0 ~ /^b[0-9]+$/ ? "[]" : $0)
            next
        }
        END { if (finding != "") print finding }
    ' "$1" | sed -e 's#http://lv2plug\.in/ns/lv2core\##lv2:#g' \
                 -e 's#http://lv2plug\.in/ns/extensions/ui\##ui:#g' \
                 -e 's#http://lv2plug\.in/ns/ext/options\##opts:#g' \
                 -e 's#http://usefulinc\.com/ns/doap\##doap:#g' | sort
}

# lv2_validate on the bundle: passes when its findings are exactly the known ones.
run_lv2_validate() {
    local start=$SECONDS log="$logs/lv2_validate.log" bundle="$1"
    lv2_validate "$bundle"/*.ttl > "$log" 2>&1 || true
    local count found expected
    count="$(sed -n 's/^Found \([0-9]*\) errors among.*/\1/p' "$log")"
    found="$(lv2_findings "$log")"
    expected="$(grep -v -e '^#' -e '^[[:space:]]*$' "$known_lv2_findings" | sort)"
    local unexpected missing
    unexpected="$(comm -23 <(echo "$found") <(echo "$expected") | grep -v '^$' || true)"
    missing="$(comm -13 <(echo "$found") <(echo "$expected") | grep -v '^$' || true)"
    local parsed
    parsed="$(echo "$found" | grep -c . || true)"

    if [ -n "$count" ] && [ "$count" = "$parsed" ] && [ -z "$unexpected" ] && [ -z "$missing" ]; then
        report lv2_validate passed "$count findings, each a known one in JUCE's dsp.ttl and ui.ttl; none in the bundle's own" "$start"
        return
    fi
    [ -z "$unexpected" ] || { echo "lv2_validate: findings not known (the state may be up to 300 characters):" >&2; echo "$unexpected" | cut -c1-300 >&2; }
    [ -z "$missing" ] || { echo "lv2_validate: known findings no longer reported (remove them from $known_lv2_findings):" >&2; echo "$missing" >&2; }
    [ "${count:-x}" = "$parsed" ] || echo "lv2_validate: it counted ${count:-no} errors, $parsed were read from its output" >&2
    report lv2_validate failed "${count:-no} findings; see $log" "$start"
}

# The bundles, built when out of date.
if [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake --build "$build_dir" --parallel "$(nproc)" --target Tollovane_VST3 Tollovane_LV2
else
    TOLLOVANE_BUILD_DIR="$build_dir" "$root/scripts/build.sh" --target Tollovane_VST3 Tollovane_LV2
fi
vst3="$build_dir/Tollovane_artefacts/Release/VST3/Tollovane.vst3"
lv2="$build_dir/Tollovane_artefacts/Release/LV2/Tollovane.lv2"

start=$SECONDS
if absent="$(missing_archive "$pluginval_archive" "$juce_archive")"; then
    report pluginval skipped "no archive at $absent" "$start"
elif ! pluginval="$(build_pluginval)"; then
    report "pluginval build" failed "see $logs/pluginval-build.log" "$start"
else
    report "pluginval build" ready "$pluginval" "$start"
    run_pluginval "$pluginval" vst3 "$vst3"
    run_pluginval "$pluginval" lv2 "$lv2"
fi

start=$SECONDS
if absent="$(missing_archive "$validator_archive")"; then
    report "VST3 validator" skipped "no archive at $absent" "$start"
elif ! validator="$(build_vst3_validator)"; then
    report "validator build" failed "see $logs/vst3-validator-build.log" "$start"
else
    report "validator build" ready "$validator" "$start"
    run_vst3_validator "$validator" "$vst3"
fi

run_lv2_validate "$lv2"

echo "== validators on $build_dir"
printf '%s\n' "${summary[@]}"
exit "$failed"
