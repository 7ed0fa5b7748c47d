# Sourced by the scripts that build and run the tests: finds the archive of Steinberg's VST3 SDK
# (the one scripts/run-validators.sh builds the validator from), extracts it once outside this
# checkout (scripts/vendor-tree.sh) and exports TOLLOVANE_VST3_SDK_DIR for scripts/build.sh, which
# then builds vst3proc, the offline VST3 host the tests load the VST3 and its preset files in.
# Where the archive is missing it says, in one line, that those tests are skipped. Expects root
# (the checkout).
# Environment: TOLLOVANE_VST3_SDK_ARCHIVE (default: ../shared/vendor/vst3sdk-3.7.13-validator.tar.gz
# beside the checkout), or TOLLOVANE_VST3_SDK_DIR, an extracted tree, used as it is.
if [ -z "${TOLLOVANE_VST3_SDK_DIR:-}" ]; then
    vst3_sdk_archive="${TOLLOVANE_VST3_SDK_ARCHIVE:-$root/../shared/vendor/vst3sdk-3.7.13-validator.tar.gz}"
    if [ -f "$vst3_sdk_archive" ]; then
        TOLLOVANE_VST3_SDK_DIR="$("$root/scripts/vendor-tree.sh" "$vst3_sdk_archive")"
        export TOLLOVANE_VST3_SDK_DIR
    else
        echo "No VST3 SDK archive at $vst3_sdk_archive: vst3proc and the VST3 preset file checks are skipped."
    fi
fi
