#!/usr/bin/python3
"""The CLAP's presets in a host's preset browser, through clapproc (our offline CLAP host).

- Discovery, as a host indexes presets without an instance of the plug-in: one provider declares
  the ".tollovane" file type, the factory presets inside the plug-in and the user's preset folder
  (~/.config/Vennic Sound/Tollovane/Presets, under a temporary HOME here). The nine factory presets
  come by name, each with its name as load key, for this plug-in's id. In the folder, a user's
  preset is found under its file's name (not the name stored in it); a file that only repeats the
  factory preset it is named after is left out, as the editor's preset menu leaves it out; a file
  that is not a preset is reported as an error; files of other types are not read.
- Loading, through the preset-load extension before playing the built-in demo: each factory preset
  by its load key, and the user's file by its path, play exactly as the renderer plays them
  (tollovane-render --preset), the plug-in tells the host it loaded them, and the saved state
  carries the identity the editor's preset menu writes (the preset's name, "factory" or "user").
- A load key that names no factory preset, a missing file and a file that is not a preset are
  reported to the host with the reason, and the run fails.

usage: clap_presets.py --build-dir DIR --source-dir DIR --work DIR
"""
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

BPM = 96
FACTORY_CONTENT, USER_CONTENT = 1 << 0, 1 << 1
PLUGIN_ID = "clap:" + hostlib.CLAP_ID
PRESET_FOLDER = os.path.join(".config", "Vennic Sound", "Tollovane", "Presets")

# The user's preset: settings of its own, and a name stored in it that the file's name overrides.
USER_PRESET = "My Bus"
USER_SETTINGS = {"threshold": -27.5, "ratio": 6, "release": 5, "detector": 1, "attack": 3.2, "harm": 35,
                 "wide": 60, "mix": 80, "makeup": 1.5, "autoMakeup": 0, "sidechainHp": 90, "sync": 0}
# A copy of a factory preset under its own name, which the preset menu hides.
FACTORY_COPY = "Drum Room"
BROKEN = "Broken"

# (what the host asks for, the reason the plug-in must give)
UNLOADABLE = [
    (["-k", "No Such Preset"], 'no factory preset named "No Such Preset"'),
    (["-f", "{folder}/Missing.tollovane"], "preset file not found"),
    (["-f", "{folder}/Broken.tollovane"], "not a Tollovane preset"),
]


def user_document():
    root = ElementTree.Element("PARAMETERS", {"tollovanePresetName": "Stored Name", "tollovanePresetKind": "user"})
    for key, value in sorted(USER_SETTINGS.items()):
        ElementTree.SubElement(root, "PARAM", {"id": key, "value": repr(float(value))})
    return ElementTree.tostring(root, encoding="unicode")


def fill_preset_folder(source_dir, home):
    folder = os.path.join(home, PRESET_FOLDER)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, USER_PRESET + ".tollovane"), "w", encoding="utf-8") as f:
        f.write(user_document())
    shutil.copy(os.path.join(source_dir, "source", "presets", FACTORY_COPY + ".tollovane"), folder)
    with open(os.path.join(folder, BROKEN + ".tollovane"), "w", encoding="utf-8") as f:
        f.write("this is not a preset")
    with open(os.path.join(folder, "notes.txt"), "w", encoding="utf-8") as f:
        f.write("not a preset either, and not of the preset type")
    return folder


def environment(home):
    env = dict(os.environ, HOME=home)
    env.pop("XDG_CONFIG_HOME", None)
    return env


def clapproc(build_dir, arguments, env):
    command = [hostlib.clapproc(build_dir), *arguments, hostlib.clap_plugin(build_dir)]
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=300), command


def check_discovery(build_dir, folder, env):
    result, command = clapproc(build_dir, ["-L"], env)
    if result.returncode != 0:
        return [f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr}"]
    found = json.loads(result.stdout)
    user_file = os.path.join(folder, USER_PRESET + ".tollovane")
    expected = {
        "filetypes": [{"name": "Tollovane preset", "extension": "tollovane"}],
        "locations": [{"name": "Factory Presets", "kind": "plugin", "flags": FACTORY_CONTENT, "location": None},
                      {"name": "User Presets", "kind": "file", "flags": USER_CONTENT, "location": folder}],
        "presets": [{"kind": "plugin", "location": None, "name": name, "load_key": name, "plugin_ids": [PLUGIN_ID]}
                    for name in hostlib.FACTORY_PRESETS]
                   + [{"kind": "file", "location": user_file, "name": USER_PRESET, "load_key": None,
                       "plugin_ids": [PLUGIN_ID]}],
        "files_read": 3,
    }
    print(f"{len(found['providers'])} provider, {len(found['presets'])} presets, {found['files_read']} files read, "
          f"errors: {found['errors']}")
    failures = [f"discovery: {key} is {found[key]}, not {value}"
                for key, value in expected.items() if found[key] != value]
    if len(found["providers"]) != 1:
        failures.append(f"discovery: {len(found['providers'])} providers, not one")
    broken = os.path.join(folder, BROKEN + ".tollovane")
    reported = [(e["location"], "not a Tollovane preset" in e["message"]) for e in found["errors"]]
    if reported != [(broken, True)]:
        failures.append(f"discovery: the errors are {found['errors']}, not one saying {broken} is not a preset")
    return failures


def saved_identity(state_path):
    with open(state_path, "rb") as f:
        document, _ = hostlib.blob_xml(f.read())
    root = ElementTree.fromstring(document)
    return root.get("tollovanePresetName"), root.get("tollovanePresetKind")


def check_load(args, label, source, preset_arguments, renderer_preset, identity, env, work):
    folder = os.path.join(work, label.lower().replace(" ", "-").replace("+", "and"))
    os.makedirs(folder, exist_ok=True)
    reference = os.path.join(folder, "renderer.wav")
    hostlib.run([hostlib.renderer(args.build_dir), source, "-o", reference, "--format", "float32", "--block", "512",
                 "--bpm", str(BPM), "--preset", renderer_preset])
    out, state = os.path.join(folder, "clap.wav"), os.path.join(folder, "clap.state")
    result, command = clapproc(args.build_dir, ["-b", "512", "-l", "-T", str(BPM), *preset_arguments, "-i", source,
                                                "-o", out, "-S", state], env)
    if result.returncode != 0:
        return [f"{label}: failed ({result.returncode}): {' '.join(command)}\n{result.stderr}"]
    failures = [f"{label}: {f}" for f in hostlib.compare(reference, out, 0.0, None, label)]
    if saved_identity(state) != identity:
        failures.append(f"{label}: the saved identity is {saved_identity(state)}, not {identity}")
    return failures


def check_unloadable(build_dir, folder, env):
    failures = []
    for arguments, reason in UNLOADABLE:
        arguments = [a.format(folder=folder) for a in arguments]
        result, _ = clapproc(build_dir, ["-D", *arguments], env)
        reported = next((line for line in result.stderr.splitlines() if "could not load" in line), "")
        print(f"{' '.join(arguments)}: {reported or result.stderr.strip()}")
        if result.returncode == 0 or reason not in reported:
            failures.append(f"{' '.join(arguments)}: exit {result.returncode}, reported {reported!r}, "
                            f"not a failure saying {reason!r}")
    return failures


def main():
    args = hostlib.argument_parser().parse_args()
    work = os.path.join(args.work, "clap-presets")
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    folder = fill_preset_folder(args.source_dir, home)
    env = environment(home)

    failures = check_discovery(args.build_dir, folder, env)

    source = os.path.join(work, "demo-input.wav")
    hostlib.run([hostlib.renderer(args.build_dir), "-o", source, "--bypass", "--format", "float32"])
    for name in hostlib.FACTORY_PRESETS:
        failures += check_load(args, name, source, ["-k", name], name, (name, "factory"), env, work)
    user_file = os.path.join(folder, USER_PRESET + ".tollovane")
    failures += check_load(args, USER_PRESET, source, ["-f", user_file], user_file, (USER_PRESET, "user"), env, work)

    failures += check_unloadable(args.build_dir, folder, env)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
