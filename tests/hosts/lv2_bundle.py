#!/usr/bin/python3
"""The LV2 bundle as lilv, which most Linux hosts build on, reads it.

- Hosts are offered exactly the nine factory presets, each with its name.
- Loading one restores the plug-in as the editor's preset menu does: it plays like the renderer
  with that preset, and it announces on its notify port (patch:Set) every value the preset
  changed, so a host that follows those messages shows the preset's values.
- Every scale point of a choice parameter selects the choice it is labelled with.
- A host that asks for the values (patch:Get, as Qtractor and jalv send when they start the
  plug-in) is told each of them, those still at their defaults too; asked for one, only that one.
- The key the presets keep their state under is a described property, as a Turtle parser reads
  the bundle's own files: a label, and the range atom:String the plug-in stores the state as.
- Instances in one host, each block through every one in turn as a host with many tracks runs them,
  each given the same preset and parameter, play sample for sample as one alone does: they share no
  state, and lv2proc's -I, which the peer comparison times, gives every instance the settings.

usage: lv2_bundle.py --build-dir DIR --source-dir DIR --work DIR (after host_equivalence.py --prepare)
"""
import os
import re
import sys
import tempfile

import numpy as np
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, lv2proc and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

# As for the host-equivalence runs through lv2proc.
LV2PROC_TOLERANCE = (3e-3, -70.0)
MATERIAL_SECONDS = 3.0
# Announced values are the plug-in's 32-bit floats: the preset's "0.2" comes back as 0.199999988.
VALUE_TOLERANCE = 1e-5

RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
STATE_STATE = "<http://lv2plug.in/ns/ext/state#state>"
ATOM_STRING = "<http://lv2plug.in/ns/ext/atom#String>"
# The bundle's own files, which tollovane-lv2-bundle writes; JUCE writes the others.
OWN_TURTLE = ["manifest.ttl", "presets.ttl"]

PARAM = re.compile(r'^param (\S+) min=(\S+) def=(\S+) max=(\S+) "(.*)"$', re.M)
SCALE_POINT = re.compile(r'^scalepoint (\S+) "(.*)" = (\S+)$', re.M)
PRESET = re.compile(r'^preset (\S+) "(.*)"$', re.M)
NOTIFIED = re.compile(r'^notified (\S+) = (\S+)$', re.M)
TRIPLE = re.compile(r'^(\S+) (\S+) (.*) \.$', re.M)

# Enough instances for one to see what another left behind, in blocks as small as a busy host's.
INSTANCES = 3
INSTANCES_BLOCK = 32

# Choices whose scale points are played: the label a host offers and the index it must select.
CHOICES_PLAYED = {"ratio": ("ALL IN", 10), "release": ("AUTO / 1 BAR", 7), "detector": ("RMS", 1)}


def parameter_id(uri):
    return uri.rsplit(":", 1)[1]


def file_name(label):
    return re.sub(r"[^a-z0-9]+", "-", label.lower())


def close(a, b):
    return abs(a - b) <= VALUE_TOLERANCE * max(1.0, abs(b))


def check_offered_presets(env, listing):
    labels = [label for _, label in PRESET.findall(listing)]
    print(f"lilv offers: {labels}")
    failures = []
    if sorted(labels) != sorted(hostlib.FACTORY_PRESETS):
        failures.append(f"lilv offers the presets {labels}, not the nine factory presets")

    # lv2info prints one line per preset, its name indented (an unnamed one as blanks only), and
    # ends the list with an empty line.
    info = hostlib.run(["lv2info", hostlib.LV2_URI], env)
    lines = info.split("Presets:", 1)[1].split("\n")[1:] if "Presets:" in info else []
    shown = [line.strip() for line in lines[: lines.index("")]] if "" in lines else []
    if sorted(shown) != sorted(hostlib.FACTORY_PRESETS):
        failures.append(f"lv2info shows the presets {shown}")
    return failures


def check_preset(env, args, out, uri, label, defaults):
    """One preset restored through lilv before the first block: what the plug-in announces, and how it plays."""
    source = hostlib.excerpt(args.work, "drums", MATERIAL_SECONDS)
    played = os.path.join(out, file_name(label) + "-lv2.wav")
    output = hostlib.run([hostlib.lv2proc(args.work), "-l", "-N", "-s", uri, "-i", source, "-o", played, hostlib.LV2_URI],
                         env)
    announced = {parameter_id(prop): float(value) for prop, value in NOTIFIED.findall(output)}

    failures = []
    for key, value in hostlib.preset_values(args.source_dir, label).items():
        if key in announced and not close(announced[key], value):
            failures.append(f"{label}: {key} announced as {announced[key]}, the preset holds {value}")
        if key not in announced and not close(defaults[key], value):
            failures.append(f"{label}: {key} = {value} was not announced (default {defaults[key]})")

    reference = os.path.join(out, file_name(label) + "-renderer.wav")
    hostlib.run([hostlib.renderer(args.build_dir), source, "-o", reference, "--format", "float32", "--block", "512",
                 "--preset", label])
    return failures + [f"{label}: {f}" for f in hostlib.compare(reference, played, *LV2PROC_TOLERANCE, label=label)]


def check_scale_points(env, args, out, listing):
    """Each scale point must carry its choice's value in the parameter's range, which is what a host sends."""
    points = {}
    for prop, label, value in SCALE_POINT.findall(listing):
        points.setdefault(parameter_id(prop), {})[label] = float(value)

    failures = []
    for key, by_label in sorted(points.items()):
        _, start, end, _ = hostlib.PARAMETERS[key]
        values = sorted(by_label.values())
        expected = [start + k * (end - start) / (len(values) - 1) for k in range(len(values))]
        if values != expected:
            failures.append(f"{key}: scale points at {values}, its choices at {expected}")

    source = hostlib.excerpt(args.work, "drums", MATERIAL_SECONDS)
    played = os.path.join(out, "scale-points-lv2.wav")
    sent = [a for key, (label, _) in CHOICES_PLAYED.items() for a in ("-p", f"{key}={points[key][label]}")]
    hostlib.run([hostlib.lv2proc(args.work), "-l", *sent, "-i", source, "-o", played, hostlib.LV2_URI], env)
    reference = os.path.join(out, "scale-points-renderer.wav")
    hostlib.run([hostlib.renderer(args.build_dir), source, "-o", reference, "--format", "float32", "--block", "512",
                 *[a for key, (_, index) in CHOICES_PLAYED.items() for a in ("--set", f"{key}={index}")]])
    return failures + [f"scale points: {f}" for f in hostlib.compare(reference, played, *LV2PROC_TOLERANCE, "scale points")]


def check_patch_get(env, args, listing, defaults):
    """What the plug-in answers a patch:Get for every value, after a preset set some of them, and for one."""
    source = hostlib.excerpt(args.work, "drums", MATERIAL_SECONDS)
    label = "Drum Room"
    expected = dict(defaults, **hostlib.preset_values(args.source_dir, label))
    preset = next(uri for uri, offered in PRESET.findall(listing) if offered == label)
    output = hostlib.run([hostlib.lv2proc(args.work), "-N", "-G", "-s", preset, "-i", source, hostlib.LV2_URI], env)
    announced = {parameter_id(prop): float(value) for prop, value in NOTIFIED.findall(output)}
    failures = [f"patch:Get: {key} answered as {announced.get(key)}, the plug-in holds {value}"
                for key, value in sorted(expected.items()) if key not in announced or not close(announced[key], value)]

    output = hostlib.run([hostlib.lv2proc(args.work), "-N", "-g", "attack", "-i", source, hostlib.LV2_URI], env)
    announced = {parameter_id(prop): float(value) for prop, value in NOTIFIED.findall(output)}
    if announced != {"attack": defaults["attack"]}:
        failures.append(f"patch:Get for the attack answered with {announced}")
    return failures


def check_instances(env, args, out, listing):
    """A preset and a parameter given to several instances played in turn: each against one alone."""
    source = hostlib.excerpt(args.work, "drums", MATERIAL_SECONDS)
    preset = next(uri for uri, offered in PRESET.findall(listing) if offered == "Drum Room")
    played = {}
    for count in (1, INSTANCES):
        path = os.path.join(out, f"instances-{count}.wav")
        hostlib.run([hostlib.lv2proc(args.work), "-b", str(INSTANCES_BLOCK), "-I", str(count), "-l", "-s", preset,
                     "-p", "ratio=4", "-i", source, "-o", path, hostlib.LV2_URI], env)
        played[count], _ = sf.read(path, always_2d=True, dtype="float32")

    alone, together = played[1], played[INSTANCES]
    if together.shape != (len(alone), 2 * INSTANCES):
        return [f"{INSTANCES} instances wrote {together.shape}, one alone {alone.shape}"]
    differences = [np.abs(together[:, 2 * k:2 * k + 2] - alone).max() for k in range(INSTANCES)]
    print(f"{INSTANCES} instances in {INSTANCES_BLOCK}-sample blocks against one alone: max |difference| "
          + ", ".join(f"{difference:.3g}" for difference in differences))
    return [f"instance {k + 1} of {INSTANCES} differs from one alone by up to {difference:.3g}"
            for k, difference in enumerate(differences) if difference > 0]


def check_state_key(args):
    """The keys of the presets' states, read from the bundle's own Turtle by sordi, must be described."""
    bundle = os.path.join(hostlib.lv2_path(args.build_dir), "Tollovane.lv2")
    triples = []
    for name in OWN_TURTLE:
        triples += TRIPLE.findall(hostlib.run(["sordi", os.path.join(bundle, name)]))

    states = {state for _, predicate, state in triples if predicate == STATE_STATE}
    keys = {predicate for subject, predicate, _ in triples if subject in states}
    failures = []
    if len(states) != len(hostlib.FACTORY_PRESETS) or not keys:
        failures.append(f"{len(states)} preset states with the keys {sorted(keys)} in {OWN_TURTLE}")
    for key in sorted(keys):
        about = {(predicate, value) for subject, predicate, value in triples if subject == key}
        labels = [value for predicate, value in about if predicate == f"<{RDFS}label>"]
        if (f"<{RDF}type>", f"<{RDF}Property>") not in about:
            failures.append(f"the state key {key} is not described as an rdf:Property")
        if not labels or labels[0] == '""':
            failures.append(f"the state key {key} has no label")
        if (f"<{RDFS}range>", ATOM_STRING) not in about:
            failures.append(f"the state key {key} does not have the range atom:String")
    return failures


def main():
    args = hostlib.argument_parser().parse_args()
    os.makedirs(args.work, exist_ok=True)
    out = tempfile.mkdtemp(prefix="lv2-bundle-", dir=args.work)
    env = dict(os.environ, LV2_PATH=hostlib.lv2_path(args.build_dir))

    listing = hostlib.run([hostlib.lv2proc(args.work), "-L", hostlib.LV2_URI], env)
    defaults = {parameter_id(uri): float(default) for uri, _, default, _, _ in PARAM.findall(listing)}

    failures = check_offered_presets(env, listing)
    for uri, label in PRESET.findall(listing):
        failures += check_preset(env, args, out, uri, label, defaults)
    failures += check_scale_points(env, args, out, listing)
    failures += check_patch_get(env, args, listing, defaults)
    failures += check_instances(env, args, out, listing)
    failures += check_state_key(args)

    if failures:
        sys.exit("\n".join(failures))
    print("the nine factory presets restore and announce their values; every scale point selects its choice; "
          "every value is answered when asked for; the state key is described; instances played in turn each "
          "play as one alone")


if __name__ == "__main__":
    main()
