#!/usr/bin/python3
"""The CLAP's state: the same document the VST3 and LV2 save, so a state saved in one format
restores in another.

--format clap: clapproc (our offline CLAP host) loads a state holding every parameter away from its
  default and a preset identity, plays with it exactly as the renderer does with those settings,
  and saves the same document back; saving what it loaded again gives the same bytes. Every load
  asks the host to read the parameters' values again.
--format lv2|vst3: a headless Ardour saves a session holding the LV2 or VST3 plug-in with those
  settings. The state Ardour saved loads into the CLAP, which plays like the renderer and saves the
  settings back. That CLAP state, with a preset identity, then replaces the one in the session:
  Ardour reopens it, saves the settings and the identity again, and plays like the renderer.

usage: clap_state.py --format clap|lv2|vst3 --build-dir DIR --source-dir DIR --work DIR
       (lv2 and vst3 after host_equivalence.py --prepare)
"""
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402
import host_state  # noqa: E402  the settings, the identity and the session states of the Ardour state test

MATERIAL_SECONDS = 4.0
# As for the other state test through Ardour.
ARDOUR_TOLERANCE = host_state.ARDOUR_TOLERANCE
RESCANS = re.compile(r"^state\s+loaded; the host was asked to rescan the values (\d+) times", re.M)


def settings_document():
    """The state document with every parameter away from its default and a preset identity."""
    root = ElementTree.Element("PARAMETERS", host_state.IDENTITY)
    for key, value in sorted(host_state.SETTINGS.items()):
        ElementTree.SubElement(root, "PARAM", {"id": key, "value": repr(float(value))})
    return ElementTree.tostring(root, encoding="unicode")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def reference(build_dir, source, work):
    out = os.path.join(work, "renderer.wav")
    hostlib.run([hostlib.renderer(build_dir), source, "-o", out, "--format", "float32", "--block", "512",
                 *[a for key, value in host_state.SETTINGS.items() for a in ("--set", f"{key}={value}")]])
    return out


def clap_load_play_save(build_dir, state, source, expected, work, name):
    """Loads the state into the CLAP before activation, plays the source at 512-sample blocks and
    saves the state; returns the saved state and the failures of the playback against expected."""
    stem = os.path.join(work, name.replace(" ", "-"))
    played, saved = stem + ".wav", stem + ".state"
    report = hostlib.run([hostlib.clapproc(build_dir), "-b", "512", "-l", "-s", state, "-S", saved, "-i", source,
                          "-o", played, hostlib.clap_plugin(build_dir)])
    failures = [f"{name} played: {f}" for f in hostlib.compare(expected, played, 0.0, None, f"{name} played")]
    # A host that does not process while its transport is stopped learns the loaded values only so.
    rescans = RESCANS.search(report)
    if not rescans or int(rescans.group(1)) == 0:
        failures.append(f"{name}: loading the state did not ask the host to read the parameters' values again")
    return read(saved), failures


def check_clap_alone(args, source, work):
    expected = reference(args.build_dir, source, work)
    loaded = write(os.path.join(work, "settings.state"), hostlib.make_blob(settings_document()))
    saved, failures = clap_load_play_save(args.build_dir, loaded, source, expected, work, "clap")
    failures += host_state.check_state(saved, "the CLAP's save")

    again, _ = clap_load_play_save(args.build_dir, write(os.path.join(work, "saved.state"), saved), source, expected,
                                   work, "clap again")
    if again != saved:
        failures.append("saving a state the CLAP saved and loaded again changes its bytes")
    print(f"clap: {len(host_state.SETTINGS)} parameters and the preset identity kept through load, play and save")
    return failures


def check_across(args, source, work):
    read_session, write_session = {"lv2": (host_state.lv2_read, host_state.lv2_write),
                                   "vst3": (host_state.vst3_read, host_state.vst3_write)}[args.format]
    expected = reference(args.build_dir, source, work)
    env = hostlib.ardour_environment(args.build_dir, args.format, host_state.SETTINGS)
    session = hostlib.session_with_material(env, source, work)

    # What the other format saved restores in the CLAP.
    theirs = write(os.path.join(work, f"{args.format}.state"), read_session(session))
    clap_saved, failures = clap_load_play_save(args.build_dir, theirs, source, expected, work,
                                               f"{args.format} state in the CLAP")
    failures += [f for f in host_state.check_state(clap_saved, f"the CLAP's save of the {args.format} state")
                 if "tollovanePreset" not in f]

    # What the CLAP saved restores in the other format.
    write_session(session, host_state.with_identity(clap_saved))
    hostlib.run_ardour(["ardour7-lua", os.path.join(HERE, "ardour_reopen.lua")], env)
    failures += host_state.check_state(read_session(session), f"{args.format} saving the CLAP's state again")
    played = hostlib.export_and_compare(env, session, source, os.path.join(work, "played.wav"), expected,
                                        *ARDOUR_TOLERANCE)
    failures += [f"{args.format} playing the CLAP's state: {f}" for f in played]
    print(f"{args.format} -> clap -> {args.format}: {len(host_state.SETTINGS)} parameters and the preset identity kept")
    return failures


def main():
    parser = hostlib.argument_parser()
    parser.add_argument("--format", required=True, choices=("clap", "lv2", "vst3"))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"clap-state-{args.format}-", dir=args.work)
    source = hostlib.excerpt(args.work, "drums", MATERIAL_SECONDS)

    failures = check_clap_alone(args, source, work) if args.format == "clap" else check_across(args, source, work)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
