#!/usr/bin/env bash
# Times Tollovane's LV2 bundle next to LSP Compressor Stereo followed by x42 dpl (true peak on) in
# the same offline host and the same run and prints the ratio tables: every engine on a real drum
# loop and a music piece, and sustained limiting (a dense loud master and full-scale noise with
# 24 dB of makeup, against the drum loop), in 512-sample blocks with the benchmark's settings and
# with the plug-in's defaults; and many instances, 16 of each in 32-sample blocks as a host with many
# tracks and small buffers runs them (the drum loop at 4:1, "99:1" and "ALL IN", the plug-in's
# defaults), per instance. Each at 48 and 96 kHz. Then on the same material the in-process whole
# chain, its block-time spread, the largest difference from the plain engine kept in reference/, and
# the memory per instance.
# Extra arguments go to bench/compare_peers.py (--rounds N, --loops N, --instance-loops N,
# --tables ordinary,sustained,instances, --rates 48000,96000, --settings benchmark,defaults,
# --no-in-process).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TOLLOVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh" --target Tollovane_LV2 tollovane_bench tollovane_equivalence tollovane_memory
/usr/bin/python3 "$root/bench/compare_peers.py" --build-dir "$build_dir" "$@"
