# Sourced by the scripts that build the plug-in in every format: finds the archive of the CLAP
# extension's sources (clap-juce-extensions, with the CLAP headers and clap-helpers), extracts it
# once outside this checkout (scripts/vendor-tree.sh) and exports TOLLOVANE_CLAP_EXTENSIONS_DIR
# for scripts/build.sh. Where the archive is missing it says, in one line, that the CLAP is
# skipped. Expects root (the checkout).
# Environment: TOLLOVANE_CLAP_ARCHIVE (default: ../shared/vendor/clap-juce-extensions-51a9359.tar.gz
# beside the checkout), or TOLLOVANE_CLAP_EXTENSIONS_DIR, an extracted tree, used as it is.
if [ -z "${TOLLOVANE_CLAP_EXTENSIONS_DIR:-}" ]; then
    clap_archive="${TOLLOVANE_CLAP_ARCHIVE:-$root/../shared/vendor/clap-juce-extensions-51a9359.tar.gz}"
    if [ -f "$clap_archive" ]; then
        TOLLOVANE_CLAP_EXTENSIONS_DIR="$("$root/scripts/vendor-tree.sh" "$clap_archive")"
        export TOLLOVANE_CLAP_EXTENSIONS_DIR
    else
        echo "No CLAP extension archive at $clap_archive: the CLAP plug-in and its tests are skipped."
    fi
fi
