#!/usr/bin/python3
"""The CLAP renders what the renderer renders, through clapproc (our offline CLAP host).

The built-in demo is played through the CLAP with its default settings and with every factory
preset, loaded as the host loads a saved state, with the host's transport playing at a tempo (the
tempo-synced preset follows it). At 512-sample blocks, as the renderer's, the output is the
renderer's bit for bit; at random block sizes it differs from it only by rounding.

The automation case moves three parameters across the render as the renderer's --automate does: the
host sends their values as parameter events every 512 samples of the timeline, which at random
block sizes fall in the middle of blocks. The plug-in must apply each at its sample: applied at the
start of the block they fall in, the random-block output would be about 60 dB below the signal
away from the renderer's instead of more than 100.

The old-scale case plays a session recorded while the choices ran from 0 to 1: the host sends
those values (ratio 0.9 for "99:1") and the plug-in plays the choices they chose, as the renderer
does with the choices' indices.

The mono case plays a mono file through the mono port configuration, as the renderer plays it.

usage: clap_render.py --build-dir DIR --source-dir DIR --work DIR
"""
import os
import sys

import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

BPM = 96
RANDOM_BLOCKS = ["-R", "20261211", "-b", "1024"]
# As for lv2proc at random block sizes in the host-equivalence runs.
RANDOM_TOLERANCE = (3e-3, -70.0)
EXACT = (0.0, None)

# The automation case: fixed settings, then (parameter, from, to) in the parameter's own units; the
# release follows the tempo.
AUTOMATION_SETTINGS = {"ratio": 8, "sync": 1, "release": 4, "attack": 2.5}
AUTOMATION_RAMPS = [("threshold", -30, -10), ("harm", 0, 100), ("wide", 0, 100)]


# The old-scale case: settings in the parameters' own units, and the values a host recorded for them
# while every CLAP value ran from 0 to 1 (choice k of N as k / (N - 1)).
OLD_SCALE_SETTINGS = {"ratio": 9, "release": 2, "detector": 1, "threshold": -24}
OLD_SCALE_VALUES = {"ratio": 0.9, "release": 2 / 7, "detector": 1.0}


def demo_input(build_dir, work):
    """The built-in demo as a file: the renderer's host bypass with the latency removed is its input."""
    path = os.path.join(work, "demo-input.wav")
    hostlib.run([hostlib.renderer(build_dir), "-o", path, "--bypass", "--format", "float32"])
    return path


def mono_input(source, work):
    """The demo's left channel alone."""
    path = os.path.join(work, "demo-mono.wav")
    data, rate = sf.read(source, always_2d=True, dtype="float32")
    sf.write(path, data[:, 0], rate, subtype="FLOAT")
    return path


def render_reference(build_dir, source, out, preset=None, settings=None, ramps=()):
    command = [hostlib.renderer(build_dir), source, "-o", out, "--format", "float32", "--block", "512", "--bpm", str(BPM)]
    if preset:
        command += ["--preset", preset]
    for key, value in (settings or {}).items():
        command += ["--set", f"{key}={value}"]
    for key, start, end in ramps:
        command += ["--automate", f"{key}={start}:{end}"]
    hostlib.run(command)
    return out


def render_clap(build_dir, source, out, blocks, state=None, values=None, ramps=(), options=()):
    """values: CLAP values, as the host sets them."""
    command = [hostlib.clapproc(build_dir), *blocks, *options, "-l", "-T", str(BPM), "-i", source, "-o", out]
    if state:
        command += ["-s", state]
    for key, value in (values or {}).items():
        command += ["-p", f"{hostlib.PARAMETERS[key][0]}={value!r}"]
    for key, start, end in ramps:
        command += ["-a", f"{hostlib.PARAMETERS[key][0]}={start}:{end}"]
    hostlib.run(command + [hostlib.clap_plugin(build_dir)])
    return out


def preset_state(source_dir, name, work):
    """A factory preset's document as the host state a CLAP host would hand back."""
    path = os.path.join(work, f"{name}.state")
    with open(os.path.join(source_dir, "source", "presets", name + ".tollovane"), encoding="utf-8") as document:
        with open(path, "wb") as state:
            state.write(hostlib.make_blob(document.read()))
    return path


def check_case(args, label, source, work, preset=None, settings=None, ramps=(), sent=None, options=()):
    """sent: CLAP values the host sends in place of the settings' own (default: the settings')."""
    folder = os.path.join(work, label.lower().replace(" ", "-").replace("+", "and"))
    os.makedirs(folder, exist_ok=True)
    reference = render_reference(args.build_dir, source, os.path.join(folder, "renderer.wav"), preset, settings, ramps)
    state = preset_state(args.source_dir, preset, folder) if preset else None
    values = {key: hostlib.clap_value(key, value) for key, value in (settings or {}).items()}
    values.update(sent or {})
    failures = []
    for blocks, tolerance, name in ((["-b", "512"], EXACT, "512"), (RANDOM_BLOCKS, RANDOM_TOLERANCE, "random")):
        out = render_clap(args.build_dir, source, os.path.join(folder, f"clap-{name}.wav"), blocks, state, values,
                          ramps, options)
        case = f"{label}, {name} blocks"
        failures += [f"{case}: {f}" for f in hostlib.compare(reference, out, *tolerance, case)]
    return failures


def main():
    args = hostlib.argument_parser().parse_args()
    work = os.path.join(args.work, "clap-render")
    os.makedirs(work, exist_ok=True)
    source = demo_input(args.build_dir, work)

    failures = check_case(args, "default settings", source, work)
    for preset in hostlib.FACTORY_PRESETS:
        failures += check_case(args, preset, source, work, preset=preset)
    failures += check_case(args, "automation", source, work, settings=AUTOMATION_SETTINGS, ramps=AUTOMATION_RAMPS)
    failures += check_case(args, "old scale", source, work, settings=OLD_SCALE_SETTINGS, sent=OLD_SCALE_VALUES)
    failures += check_case(args, "mono", mono_input(source, work), work, preset="Drum Room", options=["-C", "Mono"])
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
