#!/usr/bin/python3
"""Changes made on the plug-in's side, in a headless Ardour 7.

VST3: the session holds the state of a factory preset loaded from the editor's menu (its values
and its identity) where the host last knew other values. After reopening the session, the host's
controls read the restored values: the plug-in tells the host what its state restore changed.

LV2: Ardour offers the nine factory presets of the bundle by name, and none without one. Loading one
through Ardour leaves the plug-in's state (saved with the session) exactly as the editor's preset
menu would: the preset's values and its identity. The host's own controls are printed, not
checked: Ardour 7.3 takes values from an LV2 plug-in's patch:Set messages only for file paths,
so it keeps showing what it last sent itself (see the README).

usage: ardour_plugin_side.py --format lv2|vst3 --build-dir DIR --source-dir DIR --work DIR
"""
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import host_state
HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, lv2proc and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

# Values in the state document are the parameters' own values; Ardour shows a VST3 parameter
# normalised to 0..1 and prints it with nine digits.
VALUE_TOLERANCE = 1e-4
CONTROL_TOLERANCE = 1e-6
RESTORED_PRESET = "MIX FINISHER"

CONTROL = re.compile(r"^control (.+) = (\S+)$", re.M)
LOADED = re.compile(r'^loaded "(.*)"$', re.M)


def factory_state(source_dir, name):
    """The state document the editor's preset menu leaves: the preset file plus the identity."""
    root = ElementTree.parse(os.path.join(source_dir, "source", "presets", name + ".tollovane")).getroot()
    root.set("tollovanePresetName", name)
    root.set("tollovanePresetKind", "factory")
    return root


def state_failures(blob, expected, stage):
    text, _ = hostlib.blob_xml(blob)
    root = ElementTree.fromstring(text)
    failures = [f"{stage}: {key} is {root.get(key)!r}, not {value!r}" for key, value in expected.attrib.items()
                if root.get(key) != value]
    stored = {child.get("id"): float(child.get("value")) for child in root if child.tag == "PARAM"}
    for child in expected:
        value = float(child.get("value"))
        if abs(stored.get(child.get("id"), float("nan")) - value) > VALUE_TOLERANCE:
            failures.append(f"{stage}: {child.get('id')} is {stored.get(child.get('id'))}, not {value}")
    return failures


def vst3_restore(args, work):
    env = hostlib.ardour_environment(args.build_dir, "vst3", {})
    session = hostlib.create_session(env, work, 1)
    expected = factory_state(args.source_dir, RESTORED_PRESET)

    # The plug-in's part of the saved state, with the controller's part after it left as it was.
    saved = host_state.vst3_read(session)
    _, end = hostlib.blob_xml(saved)
    host_state.vst3_write(session, hostlib.make_blob(ElementTree.tostring(expected, encoding="unicode")) + saved[end:])

    output = hostlib.run_ardour(["ardour7-lua", os.path.join(HERE, "ardour_reopen.lua")], env)
    shown = {name: float(value) for name, value in CONTROL.findall(output)}
    failures = []
    for child in expected:
        key, value = child.get("id"), float(child.get("value"))
        name = hostlib.PARAMETERS[key][0]
        if name not in shown:
            failures.append(f"Ardour shows no control named {name}")
        elif abs(shown[name] - hostlib.normalised(key, value)) > CONTROL_TOLERANCE:
            failures.append(f"Ardour shows {name} at {shown[name]}, the restored state holds {value} "
                            f"({hostlib.normalised(key, value):.9g} normalised)")
    print(f"vst3: after restoring \"{RESTORED_PRESET}\", Ardour shows {len(expected) - len(failures)} of "
          f"{len(expected)} values")
    return failures + state_failures(host_state.vst3_read(session), expected, "saved again after reopening")


def lv2_state_after(session, snapshot):
    """The plug-in state the snapshot refers to."""
    document = ElementTree.parse(os.path.join(session, snapshot + ".ardour")).getroot()
    processor = next(p for p in document.iter("Processor") if p.get("type") == "lv2")
    folder = processor.find("lv2").get("state-dir")
    text = open(os.path.join(session, "plugins", processor.get("id"), folder, "state.ttl")).read()
    return hostlib.juce_base64_decode(re.search(r':StateString> "([^"]+)"', text).group(1))


def lv2_presets(args, work):
    env = hostlib.ardour_environment(args.build_dir, "lv2", {})
    session = hostlib.create_session(env, work, 1)
    env["PRESETS"] = ";".join(hostlib.FACTORY_PRESETS)
    output = hostlib.run_ardour(["ardour7-lua", os.path.join(HERE, "ardour_presets.lua")], env)

    failures = [] if "unnamed preset offered: false" in output else ["Ardour offers a preset without a name"]
    loaded = LOADED.findall(output)
    if loaded != hostlib.FACTORY_PRESETS:
        failures.append(f"Ardour loaded the presets {loaded}, not {hostlib.FACTORY_PRESETS}")
    for n, name in enumerate(hostlib.FACTORY_PRESETS, start=1):
        failures += state_failures(lv2_state_after(session, f"preset-{n}"), factory_state(args.source_dir, name),
                                   f"after loading \"{name}\"")
    print(f"lv2: Ardour loaded {len(loaded)} presets by name; each left the plug-in's state as the preset menu does")
    shown = CONTROL.findall(output.rsplit("loaded", 1)[-1])
    print("Ardour's controls after the last load, which it does not update from the plug-in: "
          + ", ".join(f"{name.rsplit(':', 1)[-1]} = {value}" for name, value in shown if name.startswith("property-")))
    return failures


def main():
    parser = hostlib.argument_parser()
    parser.add_argument("--format", required=True, choices=("lv2", "vst3"))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"plugin-side-{args.format}-", dir=args.work)

    failures = (vst3_restore if args.format == "vst3" else lv2_presets)(args, work)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
