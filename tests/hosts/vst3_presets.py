#!/usr/bin/python3
"""The factory presets as VST3 preset files, as VST3 hosts meet them.

--check files (vst3proc, our offline host on the VST3 SDK's hosting code): each of the nine files
  the build wrote reads back through the SDK's own preset file code: it names the VST3's component
  class, holds the component's state and the meta information with the preset's name, and nothing
  else. Loaded into the VST3 as a host loads a preset, it gives the controller the preset's twelve
  values, and the plug-in then writes back exactly the file's state: the preset's values with its
  name and the kind "factory", as the editor's preset menu leaves them. Played through the VST3
  with that preset, the built-in demo is the renderer's render with it, bit for bit (512-sample
  blocks, a transport at 96 BPM for the tempo-synced presets).

--check ardour (headless Ardour 7.3): Ardour's preset list for the VST3 holds the nine presets, by
  name, each from its file: from the user's folder (~/.vst3/presets/Vennic Sound/Tollovane, where
  scripts/install-for-user.sh puts them, as user presets) and from a "cmake --install" prefix's
  share/vst3/presets. Ardour looks in ~/.vst3/presets and in the fixed folders /usr/share/vst3/presets
  and /usr/local/share/vst3/presets, so its run gets a mount namespace of its own in which the
  prefix's share lies over /usr/local/share; nothing outside that run sees it. package_check.py
  does the same for the Debian package's /usr/share.

Ardour 7.3 cannot load one of them: VST3Plugin::load_preset holds the plug-in's process lock while
it hands the preset to the plug-in, and the plug-in's controller, told its new component state,
tells the host that every value changed (IComponentHandler::restartComponent, as the VST3 interface
has it), whose handler in Ardour takes that same lock on the same thread and waits for ever (a
backtrace of the hung Ardour shows restartComponent waiting inside load_preset; both functions lock
the mutex at the same offset of Ardour's VST3 plug-in object). So loading is checked through
vst3proc.

usage: vst3_presets.py --check files|ardour --build-dir DIR --source-dir DIR --work DIR
"""
import json
import os
import re
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

VENDOR_FOLDER = os.path.join("Vennic Sound", "Tollovane")
BPM = 96
EXACT = (0.0, None)
# The state document holds the parameters' own values; the controller holds them normalised, in
# single precision.
VALUE_TOLERANCE = 1e-4
NORMALISED_TOLERANCE = 1e-6

LISTED = re.compile(r'^listed "(.*)" as (.+) user (true|false)$', re.M)


def preset_files(build_dir):
    return {name: os.path.join(build_dir, "vst3-presets", name + ".vstpreset") for name in hostlib.FACTORY_PRESETS}


def vst3proc(build_dir):
    return os.path.join(build_dir, "tools", "hosting", "vst3proc")


# ---- the files through the SDK ----------------------------------------------------------------

def factory_document(source_dir, name):
    root = ElementTree.parse(os.path.join(source_dir, "source", "presets", name + ".tollovane")).getroot()
    return {child.get("id"): float(child.get("value")) for child in root if child.tag == "PARAM"}


def state_failures(name, state, expected):
    text, _ = hostlib.blob_xml(state)
    root = ElementTree.fromstring(text)
    failures = [f"{key} is {root.get(key)!r}, not {value!r}"
                for key, value in (("tollovanePresetName", name), ("tollovanePresetKind", "factory"))
                if root.get(key) != value]
    stored = {child.get("id"): float(child.get("value")) for child in root if child.tag == "PARAM"}
    failures += [f"{key} is {stored.get(key)}, not {value}" for key, value in expected.items()
                 if abs(stored.get(key, float("nan")) - value) > VALUE_TOLERANCE]
    return failures


def controller_failures(parameters, expected):
    shown = {p["title"]: p for p in parameters}
    failures = []
    for key, value in expected.items():
        title = hostlib.PARAMETERS[key][0]
        wanted = hostlib.normalised(key, value)
        if title not in shown:
            failures.append(f"the controller has no parameter {title}")
        elif abs(shown[title]["normalised"] - wanted) > NORMALISED_TOLERANCE:
            failures.append(f"the controller holds {title} at {shown[title]['normalised']} "
                            f"({shown[title]['text']}), not {wanted:.9g}")
    return failures


def file_failures(args, name, path):
    description = json.loads(hostlib.run([vst3proc(args.build_dir), "-P", path, "-D", hostlib.vst3_bundle(args.build_dir)]))
    preset = description["preset"]
    failures = []
    if preset["classId"] != description["classId"]:
        failures.append(f"the file names the class {preset['classId']}, the VST3's component is {description['classId']}")
    chunk_ids = [chunk["id"] for chunk in preset["chunks"]]
    if chunk_ids != ["Comp", "Info"]:
        failures.append(f"the file holds the chunks {chunk_ids}, not the component's state and the meta information")
    names = [a.get("value") for a in ElementTree.fromstring(preset["metaInfo"]).iter("Attr") if a.get("id") == "Name"]
    if names != [name]:
        failures.append(f"the meta information names the preset {names}")

    written = bytes.fromhex(description["componentState"])
    if written != bytes.fromhex(preset["componentState"]):
        failures.append("after loading the file the plug-in writes another state than the file holds")
    expected = factory_document(args.source_dir, name)
    failures += state_failures(name, written, expected)
    failures += controller_failures(description["parameters"], expected)
    return failures


def render_failures(args, name, path, source, work):
    reference = os.path.join(work, f"{name}-renderer.wav")
    hostlib.run([hostlib.renderer(args.build_dir), source, "-o", reference, "--format", "float32", "--block", "512",
                 "--bpm", str(BPM), "--preset", name])
    played = os.path.join(work, f"{name}-vst3.wav")
    hostlib.run([vst3proc(args.build_dir), "-P", path, "-b", "512", "-T", str(BPM), "-l", "-i", source, "-o", played,
                 hostlib.vst3_bundle(args.build_dir)])
    return hostlib.compare(reference, played, *EXACT, name)


def check_files(args, work):
    source = os.path.join(work, "demo-input.wav")
    hostlib.run([hostlib.renderer(args.build_dir), "-o", source, "--bypass", "--format", "float32"])
    failures = []
    for name, path in preset_files(args.build_dir).items():
        found = file_failures(args, name, path) + render_failures(args, name, path, source, work)
        print(f"\"{name}\": " + ("reads back, loads and plays as the preset menu's" if not found else "FAILED"))
        failures += [f"{name}: {f}" for f in found]
    return failures


# ---- Ardour's preset list ---------------------------------------------------------------------

def in_own_mount_namespace(command, overlays):
    """The command, run where each (tree, system folder) shows the tree's files over the folder's."""
    if not overlays:
        return command
    mounts = " && ".join(f"mount -t overlay overlay -o lowerdir='{tree}':'{folder}' '{folder}'" for tree, folder in overlays)
    unshare = ["unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    return unshare + ["sh", "-c", f'{mounts} && exec "$@"', "sh"] + command


def ardour_presets(build_dir, work, home, overlays=()):
    """The factory presets Ardour lists for the VST3, by name: the preset's URI in Ardour and
    whether it comes from the user's folder. home is the user's home folder; each overlay (tree,
    system folder) shows the tree's files in that folder for Ardour's run."""
    env = hostlib.ardour_environment(build_dir, "vst3", {}, {"HOME": home})
    hostlib.create_session(env, work, 1)
    env["LIST"] = ";".join(hostlib.FACTORY_PRESETS)
    output = hostlib.run_ardour(in_own_mount_namespace(["ardour7-lua", os.path.join(HERE, "ardour_presets.lua")],
                                                       overlays), env)
    return {label: (uri, user == "true") for label, uri, user in LISTED.findall(output)}


def listing_failures(listed, from_user_folder, where):
    """Failures unless Ardour lists each factory preset, from a file of that name, from the user's
    folder or from a system folder as asked."""
    failures = []
    for name in hostlib.FACTORY_PRESETS:
        uri, user = listed.get(name, (None, None))
        if uri is None:
            failures.append(f"{where}: Ardour does not list \"{name}\"")
        elif uri != f"VST3-S:{hostlib.VST3_UID}:{name}" or user != from_user_folder:
            failures.append(f"{where}: Ardour lists \"{name}\" as {uri}, {'from' if user else 'not from'} the user's folder")
    if not failures:
        print(f"{where}: Ardour lists the nine presets, each from its file")
    return failures


def check_ardour(args, work):
    user_home = os.path.join(work, "user-home")
    shutil.copytree(os.path.join(args.build_dir, "vst3-presets"),
                    os.path.join(user_home, ".vst3", "presets", VENDOR_FOLDER))
    failures = listing_failures(ardour_presets(args.build_dir, work, user_home), True, "the user's folder")

    prefix = os.path.join(work, "prefix")
    hostlib.run(["cmake", "--install", args.build_dir, "--prefix", prefix])
    empty_home = os.path.join(work, "empty-home")
    os.makedirs(empty_home)
    listed = ardour_presets(args.build_dir, work, empty_home, [(os.path.join(prefix, "share"), "/usr/local/share")])
    return failures + listing_failures(listed, False, "an installation prefix in /usr/local")


def main():
    parser = hostlib.argument_parser()
    parser.add_argument("--check", required=True, choices=("files", "ardour"))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"vst3-presets-{args.check}-", dir=os.path.abspath(args.work))

    failures = (check_files if args.check == "files" else check_ardour)(args, work)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
