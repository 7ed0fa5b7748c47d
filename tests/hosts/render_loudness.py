#!/usr/bin/python3
"""A batch through tollovane-render with --json: the drum loop, the music piece, the built-in demo
written to a file, a stretch of silence and a file that is not audio. The JSON must be strict JSON
with every key; the broken file must be reported while the others render; and each file's loudness
before and after must agree with ffmpeg's EBU R128 meter:
- integrated loudness within 0.1 LU;
- loudness range within 1 LU, EBU's tolerance for it: the renderer's meter takes the short-term
  loudness once a second and ffmpeg's ten times a second, which on files this short moves the
  range by some tenths of an LU;
- true peak within 0.2 dB (EBU's tolerance for a true-peak meter is +0.2 / -0.4 dB) on the drums and
  the music. Not on the demo: around its highest inter-sample peak 8 % of the energy lies above
  20 kHz, where each true-peak interpolator rolls off its own way. Its input reads -1.01 dBTP here,
  -0.81 on ffmpeg's meter and -0.47 through sox's 768 kHz resampler; with that content filtered
  away, sox reads -1.25.

usage: render_loudness.py --build-dir DIR --source-dir DIR --work DIR (after host_equivalence.py --prepare)
"""
import json
import math
import os
import re
import subprocess
import sys

import numpy as np
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, lv2proc and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

LOUDNESS_LU = 0.1
TRUE_PEAK_DB = 0.2
RANGE_LU = 1.0
SAMPLE_PEAK_DB = 0.001 # both read the same samples; the JSON keeps a thousandth of a dB

SETTINGS = ["--set", "threshold=-24", "--set", "ratio=5", "--set", "makeup=4", "--set", "harm=40"]
STREAM_KEYS = {"integratedLufs", "loudnessRangeLu", "truePeakDbtp", "samplePeakDbfs"}
REPORT_KEYS = {"inputFile", "outputFile", "preset", "sampleRate", "lengthSeconds", "input", "output",
               "latencySamples", "largestGainReductionDb", "realtimeFactor", "error"}


def ffmpeg_meter(path):
    """Integrated loudness and range at full precision, and the true peak in dBTP, from ffmpeg."""
    output = hostlib.run(["ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af",
                          "ebur128=peak=true:metadata=1,ametadata=print", "-f", "null", "-"])
    loudness = float(re.findall(r"lavfi\.r128\.I=(-?[\d.]+|-inf)", output)[-1])
    loudness_range = float(re.findall(r"lavfi\.r128\.LRA=(-?[\d.]+)", output)[-1])
    peaks = [float(v) for v in re.findall(r"lavfi\.r128\.true_peaks_ch\d=([\d.]+)", output)]
    true_peak = 20 * math.log10(max(peaks)) if peaks and max(peaks) > 0 else -math.inf
    return loudness, loudness_range, true_peak


def sample_peak_db(path):
    data, _ = sf.read(path, always_2d=True, dtype="float64")
    peak = np.abs(data).max()
    return 20 * math.log10(peak) if peak > 0 else -math.inf


def refuse_constant(name):
    raise ValueError(f"{name} is not JSON")


def compare(label, ours, path, failures, check_true_peak):
    """ours: the renderer's figures for one stream; path: the file they describe."""
    loudness, loudness_range, true_peak = ffmpeg_meter(path)
    sample_peak = sample_peak_db(path)
    print(f"{label:34} I {ours['integratedLufs']:8.3f} / {loudness:8.3f}   LRA {ours['loudnessRangeLu']:6.2f} / "
          f"{loudness_range:6.2f}   TP {ours['truePeakDbtp']:7.3f} / {true_peak:7.3f}   "
          f"SP {ours['samplePeakDbfs']:7.3f} / {sample_peak:7.3f}")
    checks = [("integrated loudness", ours["integratedLufs"], loudness, LOUDNESS_LU),
              ("loudness range", ours["loudnessRangeLu"], loudness_range, RANGE_LU),
              ("sample peak", ours["samplePeakDbfs"], sample_peak, SAMPLE_PEAK_DB)]
    if check_true_peak:
        checks.append(("true peak", ours["truePeakDbtp"], true_peak, TRUE_PEAK_DB))
    for name, value, reference, tolerance in checks:
        if abs(value - reference) > tolerance:
            failures.append(f"{label}: {name} {value} against {reference:.3f} from ffmpeg or the samples")


def check_keys(report, failures):
    label = os.path.basename(report.get("inputFile", "?"))
    if report.get("error") is None:
        missing = REPORT_KEYS - report.keys()
        missing |= {f"input.{k}" for k in STREAM_KEYS - report.get("input", {}).keys()}
        missing |= {f"output.{k}" for k in STREAM_KEYS - report.get("output", {}).keys()}
        if missing:
            failures.append(f"{label}: missing {sorted(missing)}")


def main():
    args = hostlib.argument_parser().parse_args()

    work = os.path.join(args.work, "render-loudness")
    inputs = os.path.join(work, "inputs")
    outputs = os.path.join(work, "outputs")
    os.makedirs(inputs, exist_ok=True)
    renderer = hostlib.renderer(args.build_dir)

    demo = os.path.join(inputs, "demo.wav")
    hostlib.run([renderer, "-o", demo, "--bypass", "--format", "float32"])
    broken = os.path.join(inputs, "broken.wav")
    with open(broken, "w") as file:
        file.write("these are not samples\n")
    files = [hostlib.material(args.work, "drums"), hostlib.material(args.work, "music"), demo,
             os.path.join(args.work, "silence.wav"), broken]

    result = subprocess.run([renderer, *files, "-o", outputs, "--json", *SETTINGS], capture_output=True, text=True,
                            timeout=900)
    failures = []
    if result.returncode == 0:
        failures.append("the batch with a broken file ended with exit code 0")
    reports = json.loads(result.stdout, parse_constant=refuse_constant)
    if [r["inputFile"] for r in reports] != files:
        sys.exit(f"the reports do not follow the inputs:\n{result.stdout}")

    for report in reports:
        check_keys(report, failures)
    if not (reports[-1]["error"] or "").endswith("not a WAV, AIFF or FLAC file"):
        failures.append(f"the broken file is not reported: {reports[-1]}")
    silence = reports[-2]
    if silence["input"]["integratedLufs"] is not None or silence["output"]["truePeakDbtp"] is not None:
        failures.append(f"silence has a loudness or a peak: {silence}")

    print(f"{'':34} renderer / ffmpeg (sample peak: renderer / the file's samples)")
    for report in reports[:3]:
        if report["error"] is not None:
            failures.append(f"{report['inputFile']}: {report['error']}")
            continue
        name = os.path.basename(report["inputFile"])
        real_material = report["inputFile"] != demo
        compare(f"{name} in", report["input"], report["inputFile"], failures, real_material)
        compare(f"{name} out", report["output"], report["outputFile"], failures, real_material)

    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
