#!/usr/bin/python3
"""Tollovane's LV2 bundle against two open peers in the same offline host (lv2proc), in the same
run: LSP Compressor Stereo followed by x42 dpl with true peak on is what Tollovane's whole chain has
to beat. Three tables:

- ordinary: every engine (unity, 4:1, 20:1, "99:1", "ALL IN") on a real drum loop and a rendered
  music piece, at each rate;
- sustained: the drum loop at 4:1 and at "ALL IN" against the heavy cases, where 24 dB of makeup
  puts a dense loud master (the music squashed to -0.1 dBFS peak, about -11 dB RMS) and full-scale
  white noise far over the ceiling, so the limiter's full true-peak interpolation runs on nearly
  every window; at each rate. The peers get the same 24 dB (LSP's makeup, dpl's input gain).
- many instances: a host with many tracks and small buffers, 16 instances in 32-sample blocks, each
  block through every instance in turn: the drum loop at 4:1, "99:1" and "ALL IN" with the plug-in's
  defaults, against 16 instances of each peer; at each rate. Its figures are per instance, and its
  worst block is a block's 16 runs together (what must fit in the host's period), shared out among
  the 16.

The first two run in 512-sample blocks, with the benchmark's settings (threshold -20 dB, harm 50,
wide 50, automatic makeup unless the case sets 24 dB) and with the plug-in's defaults (only the ratio
and the case's makeup set), as --settings chooses. One pass of the many-instances table is already
16 instances' work: it takes --instance-loops passes, one by default.

Then on the same material: the in-process whole chain and the spread of its 512-sample block times
(max_over_mean: the slowest block over the mean), the largest difference between the optimised
engine and the plain one, and the memory per instance.

usage: compare_peers.py --build-dir BUILD [--work FOLDER] [--rounds N] [--loops N] [--instance-loops N]
                        [--tables ordinary,sustained,instances] [--rates 48000,96000]
                        [--settings benchmark,defaults] [--no-in-process]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

import numpy as np
import soundfile as sf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "hosting"))
import hostlib  # noqa: E402

BLOCK = 512
# A host with many tracks and small buffers.
INSTANCES = 16
SMALL_BLOCK = 32
HEAVY_MAKEUP_DB = 24
NOISE_SEED = 20240611
NOISE_SECONDS = 20

# The settings of bench/ChainSettings.h, so that the in-process figures match these:
# name -> (ratio step, makeup in dB, or None for automatic makeup).
SETTINGS = {
    "unity": (0, None),
    "standard4to1": (4, None),
    "ninetyNine": (9, None),
    "standard20to1": (8, None),
    "allIn": (10, None),
    "standard4to1Plus24": (4, HEAVY_MAKEUP_DB),
    "allInPlus24": (10, HEAVY_MAKEUP_DB),
}

ORDINARY = [(material, setting) for material in ("drums", "music")
            for setting in ("unity", "standard4to1", "standard20to1", "ninetyNine", "allIn")]
# The first row is the yardstick the heavy rows are measured against ("vs first").
SUSTAINED = [("drums", "standard4to1"), ("drums", "allIn"),
             ("dense", "standard4to1Plus24"), ("dense", "allInPlus24"),
             ("noise", "standard4to1Plus24"), ("noise", "allInPlus24")]
MANY_INSTANCES = [("drums", setting) for setting in ("standard4to1", "ninetyNine", "allIn")]


def peers(makeup_db):
    """Threshold -20 dB (0.1), 4:1, otherwise as LSP's compressor comes; then x42 dpl with its ceiling
    at -1 dBFS and true-peak detection on. The makeup goes to both, as it would reach dpl after LSP."""
    lsp = ["-c", "al=0.1", "-c", "cr=4"]
    dpl = ["-c", "threshold=-1", "-c", "truepeak=1"]
    if makeup_db:
        lsp += ["-c", f"mk={10 ** (makeup_db / 20):.4f}"]
        dpl += ["-c", f"gain={makeup_db}"]
    return [("LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", lsp),
            ("x42 dpl, true peak", "http://gareus.org/oss/lv2/dpl#stereo", dpl)]


def tollovane(setting, defaults):
    """The plug-in's parameters for a case: the benchmark's settings, or its defaults with only the
    ratio and the case's makeup set."""
    ratio_step, makeup_db = SETTINGS[setting]
    values = {"ratio": ratio_step} if defaults else {"threshold": -20, "ratio": ratio_step, "harm": 50, "wide": 50}
    if makeup_db is not None:
        values.update({"autoMakeup": 0, "makeup": makeup_db})
    elif not defaults:
        values["autoMakeup"] = 1
    return [argument for k, v in values.items() for argument in ("-p", f"{k}={v}")]


def time_in_lv2proc(work, build_dir, uri, arguments, material, rate, loops, block, instances):
    """ns per stereo sample and instance in run(), and the slowest block's: its runs through every
    instance together, shared out among them."""
    env = dict(os.environ, LV2_PATH=hostlib.lv2_path(build_dir) + ":/usr/lib/lv2")
    output = subprocess.run([hostlib.lv2proc(work), "-b", str(block), "-I", str(instances), "-n", str(loops),
                             *arguments, "-i", material, uri],
                            env=env, capture_output=True, text=True, check=True).stdout
    mean = float(re.search(r"([0-9.]+) ns/frame", output).group(1))
    worst_percent = float(re.search(r"worst block ([0-9.]+) %", output).group(1))
    return mean, worst_percent / 100.0 / rate * 1e9 / instances


def prepare_materials(work, rates):
    """drums, music, dense and noise at each rate: name -> path, per rate."""
    lv2proc = hostlib.lv2proc(work)
    # lv2proc is built with the material: a change to its source asks for both again.
    if (not os.path.exists(hostlib.material(work, "music")) or not os.path.exists(lv2proc)
            or os.path.getmtime(lv2proc) < os.path.getmtime(os.path.join(hostlib.HERE, "lv2proc.c"))):
        hostlib.prepare(work)
    base = {"drums": os.path.join(work, "drums.wav"), "music": os.path.join(work, "music_48k_24b.wav"),
            "dense": os.path.join(work, "dense.wav")}
    if not os.path.exists(base["dense"]):
        # Gain and a fast compander with a hard top, then normalised: -0.1 dBFS peak, -10.9 dB RMS.
        hostlib.run(["sox", "-D", base["music"], "-e", "floating-point", "-b", "32", base["dense"],
                     "gain", "16", "compand", "0.001,0.08", "6:-60,-60,-20,-12,0,-4", "0", "-90", "0.001",
                     "gain", "-n", "-0.1"])

    materials = {}
    for rate in rates:
        paths = {}
        for name, source in base.items():
            paths[name] = source if rate == hostlib.RATE else os.path.join(work, f"{name}_{rate}.wav")
            if not os.path.exists(paths[name]):
                hostlib.run(["sox", "-D", source, "-e", "floating-point", "-b", "32", paths[name], "rate", "-v", str(rate)])
        paths["noise"] = os.path.join(work, f"noise_{rate}.wav")
        if not os.path.exists(paths["noise"]):
            noise = np.random.default_rng(NOISE_SEED).uniform(-1.0, 1.0, (NOISE_SECONDS * rate, 2))
            sf.write(paths["noise"], noise.astype(np.float32), rate, subtype="FLOAT")
        materials[rate] = paths
    return materials


def lv2_table(title, work, build_dir, paths, rate, cases, rounds, loops, defaults, block=BLOCK, instances=1):
    """Times every case's Tollovane setting and the peers, interleaved over the rounds, and prints
    the medians. The peers run as they come (their cost hardly depends on the material then) and,
    for a case with makeup, also with that makeup, which makes dpl limit as hard as Tollovane does.
    Each run holds that many instances of the plug-in, as a host's tracks: each block through every
    one in turn."""
    runs = []
    for material, setting in cases:
        _, makeup_db = SETTINGS[setting]
        runs.append(((material, setting), "Tollovane", hostlib.LV2_URI, tollovane(setting, defaults)))
        for makeup in {None, makeup_db}:
            runs += [((material, makeup), name, uri, arguments) for name, uri, arguments in peers(makeup)]
    # Peers whose material and makeup repeat run once.
    unique = list({(key, name): (key, name, uri, arguments) for key, name, uri, arguments in runs}.values())

    times = {(key, name): [] for key, name, _, _ in unique}
    worst = {(key, name): 0.0 for key, name, _, _ in unique}
    for _ in range(rounds):
        for key, name, uri, arguments in unique:
            mean, slowest = time_in_lv2proc(work, build_dir, uri, arguments, paths[key[0]], rate, loops, block,
                                            instances)
            times[(key, name)].append(mean)
            worst[(key, name)] = max(worst[(key, name)], slowest)
    median = {k: statistics.median(v) for k, v in times.items()}

    def peers_together(material, makeup):
        return [median[((material, makeup), name)] for name, _, _ in peers(makeup)]

    figures = (f" per instance; worst = slowest block, its {instances} runs together over {instances}"
                    if instances > 1 else "; worst = slowest block")
    print(f"\n{title}, {'defaults' if defaults else 'benchmark settings'}: lv2proc at {rate / 1000:g} kHz, "
          f"{block}-sample blocks, {instances} instance{'s of each in turn' if instances > 1 else ''}, "
          f"median of {rounds} interleaved rounds of {loops} passes (ns per stereo sample{figures}, "
          f"first block included; +makeup: the peers with the case's makeup)")
    print(f"  {'material':<9}{'setting':<20}{'Tollovane':>10}{'worst':>9}{'worst/mean':>11}{'LSP':>8}{'dpl':>8}"
          f"{'peers':>8}{'vs peers':>10}{'vs first':>10}{'+makeup':>9}{'vs it':>7}")
    first = None
    for material, setting in cases:
        ours = median[((material, setting), "Tollovane")]
        slowest = worst[((material, setting), "Tollovane")]
        makeup_db = SETTINGS[setting][1]
        lsp, dpl = peers_together(material, None)
        first = first or ours
        line = (f"  {material:<9}{setting:<20}{ours:>10.1f}{slowest:>9.1f}{slowest / ours:>11.2f}{lsp:>8.1f}{dpl:>8.1f}"
                f"{lsp + dpl:>8.1f}{ours / (lsp + dpl):>10.2f}{ours / first:>10.2f}")
        if makeup_db:
            with_makeup = sum(peers_together(material, makeup_db))
            line += f"{with_makeup:>9.1f}{ours / with_makeup:>7.2f}"
        print(line, flush=True)


def in_process(build_dir, paths, cases):
    bench = os.path.join(build_dir, "bench", "tollovane_bench")
    names = sorted({material for material, _ in cases})
    flags = [f"--material={name}={paths[name]}" for name in names]
    pattern = ("^(wholeChain|blockSpread)/(" + "|".join(f"{material}/{setting}" for material, setting in cases)
               + ")(/iterations:[0-9]+)?$")
    print("\ntollovane_bench on the same material (per_sample: ns per stereo sample; "
          "max_over_mean: the slowest block over the mean)", flush=True)
    subprocess.run([bench, *flags, f"--benchmark_filter={pattern}", "--benchmark_min_time=1"], check=True)


def equivalence_and_memory(build_dir, paths, names):
    flags = [f"--material={name}={paths[name]}" for name in names]
    print("\noptimised engine against the plain one, whole files, 512-sample blocks", flush=True)
    subprocess.run([os.path.join(build_dir, "bench", "tollovane_equivalence"), *flags], check=True)
    memory = os.path.join(build_dir, "bench", "tollovane_memory")
    if os.path.exists(memory):
        print("\nheap held by one stereo instance after prepare (512-sample blocks)", flush=True)
        subprocess.run([memory], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--work")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--loops", type=int, default=3)
    parser.add_argument("--instance-loops", type=int, default=1)
    parser.add_argument("--tables", default="ordinary,sustained,instances")
    parser.add_argument("--rates", default="48000,96000")
    parser.add_argument("--settings", default="benchmark,defaults")
    parser.add_argument("--no-in-process", action="store_true", help="only the lv2proc tables")
    args = parser.parse_args()
    # lilv wants absolute bundle paths.
    args.build_dir = os.path.abspath(args.build_dir)
    tables = args.tables.split(",")
    rates = [int(rate) for rate in args.rates.split(",")]

    work = args.work or os.path.join(args.build_dir, "peers")
    materials = prepare_materials(work, sorted(set(rates) | {hostlib.RATE}))

    for defaults in [choice == "defaults" for choice in args.settings.split(",")]:
        for rate in rates:
            if "ordinary" in tables:
                lv2_table("Ordinary material", work, args.build_dir, materials[rate], rate, ORDINARY, args.rounds,
                          args.loops, defaults)
            if "sustained" in tables:
                lv2_table("Sustained limiting", work, args.build_dir, materials[rate], rate, SUSTAINED, args.rounds,
                          args.loops, defaults)
    if "instances" in tables:
        for rate in rates:
            lv2_table("Many instances", work, args.build_dir, materials[rate], rate, MANY_INSTANCES, args.rounds,
                      args.instance_loops, defaults=True, block=SMALL_BLOCK, instances=INSTANCES)
    if args.no_in_process:
        return

    in_process(args.build_dir, materials[hostlib.RATE], list(dict.fromkeys(ORDINARY + SUSTAINED)))
    equivalence_and_memory(args.build_dir, materials[hostlib.RATE], ["drums", "music", "dense", "noise"])


if __name__ == "__main__":
    main()
