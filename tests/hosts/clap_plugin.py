#!/usr/bin/python3
"""The CLAP as a host sees it before playing anything, through clapproc (our offline CLAP host).

- The descriptor: the stable id, name, vendor, version, URLs and features.
- The ports: one stereo input and one stereo output, both main, processed in place; no note ports.
  Two port configurations, stereo and mono; with mono selected both ports are mono.
- The twelve parameters in host order with their names, ids that never change (saved automation
  refers to them), the defaults, all automatable, none a bypass. The choices and the switch are
  stepped, with their steps as CLAP values (Ratio 0 to 10), so hosts draw them as lists; the others
  run from 0 to 1. Their texts are the ones the VST3 shows, and typing a shown text back gives the
  same value.
- A host that sets step k gets the k-th choice; a value recorded while the choices ran from 0 to 1
  (4:1 was 0.4) lands on the choice it chose then, in the value the plug-in takes and in the text
  the host shows.
- The latency and tail after activation at 44.1, 48 and 96 kHz equal the renderer's latency; a
  changed latency is announced to the host, an unchanged one asks for no restart. The same holds in
  a host that activates the plug-in again from inside its latency callback (Qtractor does), where
  activations nest at most one deep instead of recursing until the stack runs out.

usage: clap_plugin.py --build-dir DIR --source-dir DIR --work DIR
"""
import json
import os
import subprocess
import sys

import numpy as np
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

FEATURES = ["audio-effect", "compressor", "limiter", "distortion", "stereo"]
DEFAULTS = {"detector": 0, "sync": 0, "wide": 0, "threshold": -12, "attack": 8, "release": 3, "ratio": 4,
            "mix": 100, "makeup": 0, "harm": 0, "autoMakeup": 0, "sidechainHp": 0}

# CLAP parameter flags
STEPPED, HIDDEN, READONLY, BYPASS, AUTOMATABLE = 1 << 0, 1 << 2, 1 << 3, 1 << 4, 1 << 5

# The port configurations a host can select: stereo, then mono.
CONFIGS = [{"id": channels, "name": name, "inputs": 1, "outputs": 1,
            "main_input": {"channel_count": channels, "port_type": name.lower()},
            "main_output": {"channel_count": channels, "port_type": name.lower()}}
           for channels, name in ((2, "Stereo"), (1, "Mono"))]

# (parameter, CLAP value sent, the step it lands on, that step's text). The values between 0 and 1
# were recorded while the choices ran from 0 to 1, where choice k of N was k / (N - 1) and a value
# between two chose the nearer; whole numbers are steps. 1 is step 1 whatever it chose on the old
# scale (the last choice), as a host setting the second step means it.
LANDING = [
    ("ratio", 0.4, 4, "4:1"), ("ratio", 0.9, 9, "99:1"), ("ratio", 0.66, 7, "12:1"),
    ("release", 3 / 7, 3, "300 ms / 1/16"), ("release", 6 / 7, 6, "2400 ms / 1/2"), ("release", 0.1, 1, "50 ms / 1/64"),
    ("detector", 0.7, 1, "RMS"), ("sync", 0.3, 0, "ms"), ("autoMakeup", 0.6, 1, "On"),
    ("ratio", 0, 0, "1:1"), ("ratio", 1, 1, "1.5:1"), ("ratio", 10, 10, "ALL IN"),
    ("release", 1, 1, "50 ms / 1/64"), ("release", 7, 7, "AUTO / 1 BAR"), ("sync", 1, 1, "Tempo"),
]

# (parameter, value in its own units, the text a host shows): choices by name, the switch as On/Off,
# numbers with the decimals of the parameter's step, as the VST3 shows them.
TEXTS = [
    ("detector", 0, "Peak"), ("detector", 1, "RMS"),
    ("sync", 0, "ms"), ("sync", 1, "Tempo"),
    ("wide", 0, "0.0"), ("wide", 48.2, "48.2"),
    ("threshold", -12, "-12.0"), ("threshold", -24.5, "-24.5"), ("threshold", -36, "-36.0"), ("threshold", 10, "10.0"),
    ("attack", 8, "8.00"), ("attack", 0.05, "0.05"), ("attack", 120, "120.00"),
    ("release", 0, "20 ms / 1/128"), ("release", 3, "300 ms / 1/16"), ("release", 7, "AUTO / 1 BAR"),
    ("ratio", 4, "4:1"), ("ratio", 9, "99:1"), ("ratio", 10, "ALL IN"),
    ("mix", 100, "100.0"), ("mix", 50.9, "50.9"),
    ("makeup", 0, "0.0"), ("makeup", -24, "-24.0"), ("makeup", 3.5, "3.5"),
    ("harm", 0, "0.0"), ("harm", 64.5, "64.5"),
    ("autoMakeup", 0, "Off"), ("autoMakeup", 1, "On"),
    ("sidechainHp", 0, "0"), ("sidechainHp", 53, "53"), ("sidechainHp", 300, "300"),
]

RATES = [44100, 48000, 48000, 96000] # the repeated rate must not ask for a restart
# In a host that activates the plug-in from inside the latency callback: an activation nested in
# the one that told the host, and none deeper.
MOST_NESTED_ACTIVATIONS = 1
LATENCY_BEFORE_PREPARE = 4
# A CLAP value is a double; the plug-in keeps a float.
VALUE_TOLERANCE = 1e-6


def juce_hash(text):
    """The CLAP id the wrapper gives a parameter: the hash JUCE takes of its id, as the VST3 does."""
    value = 0
    for character in text:
        value = (31 * value + ord(character)) & 0xFFFFFFFF
    return value


def project_version(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
        return next(line.split("=", 1)[1].strip() for line in cache if line.startswith("CMAKE_PROJECT_VERSION:"))


def renderer_latency(build_dir, rate, work):
    silence = os.path.join(work, f"silence-{rate}.wav")
    sf.write(silence, np.zeros((rate // 10, 2), dtype=np.float32), rate, subtype="FLOAT")
    report = hostlib.run([hostlib.renderer(build_dir), silence, "--discard", "--json"])
    return json.loads(report)["latencySamples"]


def check_descriptor(description, build_dir):
    d = description["descriptor"]
    expected = {"id": hostlib.CLAP_ID, "name": "Tollovane", "vendor": "Vennic Sound", "url": "https://vennicsound.com",
                "manual_url": hostlib.LV2_URI, "support_url": "mailto:support@vennicsound.com",
                "version": project_version(build_dir), "features": FEATURES}
    failures = [f"descriptor {key} is {d.get(key)!r}, not {value!r}"
                for key, value in expected.items() if d.get(key) != value]
    failures += [f"no {name} extension" for name, present in description["extensions"].items() if not present]
    if not description.get("gui_apis", {}).get("x11"):
        failures.append("no editor embedded in an X11 window")
    return failures


def check_ports(description, channels=2, port_type="stereo"):
    inputs, outputs = description["audio_inputs"], description["audio_outputs"]
    if len(inputs) != 1 or len(outputs) != 1:
        return [f"{len(inputs)} audio inputs and {len(outputs)} outputs, not one of each"]
    failures = []
    for port, other, side in ((inputs[0], outputs[0], "input"), (outputs[0], inputs[0], "output")):
        if (port["channel_count"], port["port_type"], port["main"]) != (channels, port_type, True):
            failures.append(f"the {side} port is {port}, not the main {port_type} port")
        if port["in_place_pair"] != other["id"]:
            failures.append(f"the {side} port does not pair with the other for processing in place")
    if description["note_ports"] != [0, 0]:
        failures.append(f"note ports {description['note_ports']}, none expected")
    if description["audio_ports_configs"] != CONFIGS:
        failures.append(f"the port configurations are {description['audio_ports_configs']}, not {CONFIGS}")
    return failures


def check_parameters(params):
    names = [hostlib.PARAMETERS[key][0] for key in hostlib.PARAMETERS]
    if [p["name"] for p in params] != names:
        return [f"the parameters are {[p['name'] for p in params]}, not {names} in that order"]
    failures = []
    for key, p in zip(hostlib.PARAMETERS, params):
        stepped = key in hostlib.CLAP_STEPPED
        default = hostlib.clap_value(key, DEFAULTS[key])
        _, start, end, _ = hostlib.PARAMETERS[key]
        low, high = (start, end) if stepped else (0, 1)
        if p["id"] != juce_hash(key):
            failures.append(f"{key}: id {p['id']}, not {juce_hash(key)}")
        if (p["min"], p["max"], p["module"]) != (low, high, ""):
            failures.append(f"{key}: range {p['min']}..{p['max']} in module {p['module']!r}, "
                            f"not {low}..{high} at the top")
        if abs(p["default"] - default) > VALUE_TOLERANCE or abs(p["value"] - default) > VALUE_TOLERANCE:
            failures.append(f"{key}: default {p['default']} and value {p['value']}, not {default}")
        flags = AUTOMATABLE | (STEPPED if stepped else 0)
        if p["flags"] != flags:
            failures.append(f"{key}: flags {p['flags']:#x}, not {flags:#x} (automatable; stepped for the choices and "
                            f"the switch; never hidden, read-only or a bypass)")
    return failures


def text_queries():
    return [a for key, value, _ in TEXTS for a in ("-q", f"{hostlib.PARAMETERS[key][0]}={hostlib.clap_value(key, value)!r}")]


def check_texts(params):
    by_name = {p["name"]: p for p in params}
    shown = {}
    for p in params:
        for entry in p["texts"]:
            shown.setdefault(p["name"], []).append(entry)
    failures = []
    for key, value, text in TEXTS:
        name = hostlib.PARAMETERS[key][0]
        wanted = hostlib.clap_value(key, value)
        entry = next((e for e in shown.get(name, []) if abs(e["value"] - wanted) < 1e-12), None)
        if entry is None:
            failures.append(f"{key} {value}: no text")
        elif entry["text"] != text:
            failures.append(f"{key} {value}: shown as {entry['text']!r}, not {text!r}")
        elif entry["parsed"] is None or abs(entry["parsed"] - wanted) > VALUE_TOLERANCE:
            failures.append(f"{key}: typing {text!r} gives {entry['parsed']}, not {wanted}")
    print(f"{len(TEXTS)} value texts checked on {len(by_name)} parameters")
    return failures


def check_activations(activations, build_dir, work):
    failures = []
    previous = LATENCY_BEFORE_PREPARE
    for activation in activations:
        rate, latency = int(activation["rate"]), activation["latency"]
        expected = renderer_latency(build_dir, rate, work)
        told = activation["restart_requested"] or activation["latency_changed"] > 0
        print(f"{rate} Hz: latency {latency}, tail {activation['tail']}, renderer {expected}, host told: {told}")
        if latency != expected or activation["tail"] != expected:
            failures.append(f"{rate} Hz: latency {latency} and tail {activation['tail']}, not the renderer's {expected}")
        if latency != previous and not told:
            failures.append(f"{rate} Hz: the latency changed from {previous} to {latency} and the host was not told")
        if latency == previous and activation["restart_requested"]:
            failures.append(f"{rate} Hz: a restart was asked for although the latency stayed {latency}")
        if activation["nested_activations"] > MOST_NESTED_ACTIVATIONS:
            failures.append(f"{rate} Hz: activations nested {activation['nested_activations']} deep")
        previous = latency
    return failures


def describe(build_dir, options, rates=RATES, queries=None):
    command = [hostlib.clapproc(build_dir), "-D", *options, *[a for rate in rates for a in ("-r", str(rate))],
               *(text_queries() if queries is None else queries), hostlib.clap_plugin(build_dir)]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr}")
    return json.loads(result.stdout)


def landing_rounds():
    """LANDING in rounds that set each parameter at most once."""
    rounds = []
    for case in LANDING:
        free = next((r for r in rounds if all(other[0] != case[0] for other in r)), None)
        if free is None:
            rounds.append(free := [])
        free.append(case)
    return rounds


def check_landing(build_dir):
    """Each value set through params.flush, as a host sends automation, and the text shown for it."""
    failures = []
    for cases in landing_rounds():
        sent = [(hostlib.PARAMETERS[key][0], value) for key, value, _, _ in cases]
        description = describe(build_dir, [a for name, value in sent for a in ("-p", f"{name}={value!r}")], rates=[],
                               queries=[a for name, value in sent for a in ("-q", f"{name}={value!r}")])
        by_name = {p["name"]: p for p in description["params"]}
        for (name, value), (key, _, step, text) in zip(sent, cases):
            landed, shown = by_name[name]["value"], by_name[name]["texts"][0]["text"]
            print(f"{key} {value:.6g}: step {landed:g} ({shown})")
            if landed != step or shown != text:
                failures.append(f"{key} set to {value!r} lands on step {landed} shown as {shown!r}, "
                                f"not {step} ({text!r})")
    return failures


def main():
    args = hostlib.argument_parser().parse_args()
    work = os.path.join(args.work, "clap-plugin")
    os.makedirs(work, exist_ok=True)

    description = describe(args.build_dir, [])
    print(json.dumps(description["descriptor"]))
    failures = check_descriptor(description, args.build_dir) + check_ports(description)
    failures += check_parameters(description["params"]) + check_texts(description["params"])
    failures += check_activations(description["activations"], args.build_dir, work)
    failures += [f"with mono selected: {failure}"
                 for failure in check_ports(describe(args.build_dir, ["-C", "Mono"], rates=[], queries=[]), 1, "mono")]
    failures += check_landing(args.build_dir)

    print("In a host that activates the plug-in again from inside its latency callback:")
    reentering = describe(args.build_dir, ["-N"])
    failures += [f"re-entering host: {failure}"
                 for failure in check_activations(reentering["activations"], args.build_dir, work)]
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
