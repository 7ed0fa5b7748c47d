#!/usr/bin/python3
"""The CLAP or the LV2 in Qtractor, a real host on a JACK server of the test's own.

Qtractor opens a session, written here, with one stereo audio track holding the material and the
plug-in with non-default settings in its saved state. Opening the session inserts and activates the
plug-in; the plug-in's editor is then opened from the track and must show the editor; the transport
plays the material through it while the master bus is recorded. Qtractor must live through all of
it, and the recording must be the renderer's output with the same settings.

The LV2 runs behind lv2atomlog (tools/hosting/lv2atomlog.c), which logs the messages Qtractor
exchanges with it: Qtractor asks for every value (patch:Get) when the plug-in first runs, and the
plug-in must answer with all twelve, the session's settings among them, or Qtractor's controls
show 0 for those it is not told.

Qtractor will not start its engine without an ALSA sequencer, which a machine without sound
hardware (a container, CI) lacks: it runs with the sequencer stand-in (tools/hosting/seqstandin.c)
loaded, and with a JACK server on the dummy driver. It runs on the X display the test runs with
(scripts/run-with-xvfb.sh gives it a virtual one).

usage: qtractor_host.py --format clap|lv2 --seq-standin LIB --build-dir DIR --source-dir DIR --work DIR
"""
import base64
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zlib

import numpy as np
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402
import jackhost  # noqa: E402

SERVER_NAME = "tollovane-qtractor"
PERIOD = 512
MATERIAL_SECONDS = 4.0
# Away from the defaults, with the colour stage, width, mix and side-chain filter all in play.
SETTINGS = {"threshold": -24, "ratio": 9, "harm": 60, "wide": 70, "mix": 80, "sidechainHp": 120, "detector": 1}

# Qtractor fades a clip's last few hundred samples out to avoid a click: the material ends in silence.
TAIL_SECONDS = 0.5
# Qtractor plays at 512-sample cycles from a transport start at a cycle's start, so the plug-in's
# blocks fall where the renderer's do, and it has run on silence since it was activated, as the
# renderer runs on the silence the material starts with: the plug-in's output is the renderer's bit
# for bit. jack_rec writes it as 32-bit integers, which round it by up to 2^-32.
TOLERANCE = (1e-9, -150.0)

EDITOR_SIZE = (1408, 304)
EDITOR_POSITION = (0, 560)
STARTUP_SECONDS = 60
EDITOR_SECONDS = 20
# Recording: the material, what may come before the transport rolls, and room for the tail.
RECORD_MARGIN_SECONDS = 3.0
MASTER_OUTPUTS = ["Qtractor:Master/out_1", "Qtractor:Master/out_2"]


# ---------------------------------------------------------------------------------------------
# The session

def qt_compressed_base64(data):
    """Qt's qCompress (the length, big-endian, then zlib), in base 64: how Qtractor keeps plug-in state."""
    return base64.b64encode(len(data).to_bytes(4, "big") + zlib.compress(data)).decode("ascii")


def state_blob(values):
    root = ElementTree.Element("PARAMETERS")
    for key, value in sorted(values.items()):
        ElementTree.SubElement(root, "PARAM", {"id": key, "value": repr(float(value))})
    return hostlib.make_blob(ElementTree.tostring(root, encoding="unicode"))


def lv2_state_turtle(blob):
    """The state as Qtractor saves an LV2 plug-in's: lilv's Turtle, without prefixes."""
    return (f"<urn:qtractor:state>\n\ta pset:Preset ;\n\tlv2:appliesTo <{hostlib.LV2_URI}> ;\n"
            f"\tstate:state [\n\t\t<{hostlib.LV2_URI}:StateString> \"{hostlib.juce_base64_encode(blob)}\"\n\t] .\n")


def add(parent, tag, text=None, **attributes):
    element = ElementTree.SubElement(parent, tag, attributes)
    if text is not None:
        element.text = str(text)
    return element


def plugin_element(parent, plugin_format, build_dir, values):
    blob = state_blob(values)
    if plugin_format == "clap":
        plugin = add(parent, "plugin", type="CLAP")
        add(plugin, "filename", hostlib.clap_plugin(build_dir))
    else:
        plugin = add(parent, "plugin", type="LV2")
        add(plugin, "filename", hostlib.LV2_URI)
    add(plugin, "index", 0)
    add(plugin, "label", "Tollovane")
    add(plugin, "preset", "")
    add(plugin, "direct-access-param", -1)
    add(plugin, "activated", 1)
    configs = add(plugin, "configs")
    if plugin_format == "clap":
        add(configs, "config", qt_compressed_base64(blob), key="state")
    else:
        add(configs, "config", qt_compressed_base64(lv2_state_turtle(blob).encode()),
            type="urn:qtractor:state#type", key="urn:qtractor:state#key")
    add(plugin, "controllers")
    add(plugin, "editor-pos", "%d,%d" % EDITOR_POSITION)
    add(plugin, "form-pos", "0,0")


def audio_bus(parent):
    bus = add(parent, "audio-bus", name="Master", mode="duplex")
    for tag, text in (("monitor", 0), ("channels", 2), ("auto-connect", 0), ("input-gain", 1), ("input-panning", 0)):
        add(bus, tag, text)
    for tag in ("input-controllers", "input-plugins", "input-connects"):
        add(bus, tag)
    for tag, text in (("output-gain", 1), ("output-panning", 0)):
        add(bus, tag, text)
    for tag in ("output-controllers", "output-plugins", "output-connects"):
        add(bus, tag)


def write_session(path, plugin_format, build_dir, material, values):
    """A session with one stereo audio track: the material as a clip at the start, through the plug-in."""
    frames = sf.info(material).frames
    session = ElementTree.Element("session", name="tollovane", version="Qtractor 0.9.31")
    properties = add(session, "properties")
    for tag, text in (("directory", os.path.dirname(path)), ("description", ""), ("sample-rate", hostlib.RATE),
                      ("tempo", 120), ("ticks-per-beat", 960), ("beats-per-bar", 4), ("beat-divisor", 2)):
        add(properties, tag, text)
    add(add(add(session, "files"), "audio-list"), "file", material, name=os.path.basename(material))
    engine = add(add(session, "devices"), "audio-engine")
    control = add(engine, "audio-control")
    add(control, "transport-mode", "duplex")
    add(control, "timebase", 1)
    audio_bus(engine)

    track = add(add(session, "tracks"), "track", name="Track 1", type="audio")
    track_properties = add(track, "properties")
    add(track_properties, "input-bus", "Master")
    add(track_properties, "output-bus", "Master")
    state = add(track, "state")
    for tag, text in (("mute", 0), ("solo", 0), ("record", 0), ("monitor", 0), ("gain", 1), ("panning", 0)):
        add(state, tag, text)
    view = add(track, "view")
    add(view, "height", 96)
    add(track, "controllers")
    clip = add(add(track, "clips"), "clip", name="material")
    clip_properties = add(clip, "properties")
    for tag, text in (("name", "material"), ("start", 0), ("offset", 0), ("length", frames), ("gain", 1),
                      ("panning", 0)):
        add(clip_properties, tag, text)
    add(clip_properties, "fade-in", 0, type="Linear")
    add(clip_properties, "fade-out", 0, type="Linear")
    audio_clip = add(clip, "audio-clip")
    add(audio_clip, "filename", material)
    plugin_element(add(track, "plugins"), plugin_format, build_dir, values)

    ElementTree.indent(session)
    with open(path, "w") as f:
        f.write("<!DOCTYPE qtractorSession>\n" + ElementTree.tostring(session, encoding="unicode") + "\n")
    return path


# ---------------------------------------------------------------------------------------------
# Qtractor and its windows

def window_ids(name_pattern, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern],
                           capture_output=True, text=True, env=env)
    return found.stdout.split()


def wait_for_window(name_pattern, env, seconds, qtractor):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and qtractor.poll() is None:
        ids = window_ids(name_pattern, env)
        if ids:
            return ids[0]
        time.sleep(0.25)
    return None


def window_picture(window, path, env):
    """The window's pixels, as an array of rows of RGB."""
    subprocess.run(["import", "-window", window, "-depth", "8", path], check=True, env=env)
    return hostlib.read_ppm(path)


def plugin_item_position(picture):
    """Where to double-click the plug-in in the track's plug-in list: right of its green LED, which
    shows it is active. The LED is the only solid green in the track list (the bus icons are drawn
    in thin green lines)."""
    green = (picture[:, :, 1] > 190) & (picture[:, :, 0] < 100) & (picture[:, :, 2] < 110)
    solid = green[:-2, :-2] & green[1:-1, 1:-1] & green[2:, 2:] & green[:-2, 2:] & green[2:, :-2]
    ys, xs = np.nonzero(solid[:, :picture.shape[1] // 3])
    if not len(ys):
        return None
    return int(xs[0]) + 20, int(ys[0]) + 1


def open_editor(main_window, env, work, qtractor):
    picture = window_picture(main_window, os.path.join(work, "qtractor.ppm"), env)
    position = plugin_item_position(picture)
    if position is None:
        return None, "the track shows no active plug-in"
    subprocess.run(["xdotool", "mousemove", "--window", main_window, str(position[0]), str(position[1]),
                    "click", "--repeat", "2", "--delay", "80", "1"], check=True, env=env)
    editor = wait_for_window("^Tollovane - Track 1", env, EDITOR_SECONDS, qtractor)
    return editor, None if editor else "double-clicking the plug-in opened no editor"


def editor_failures(editor, env, work, source_dir):
    # Let the editor draw a few frames first.
    time.sleep(1.5)
    picture = window_picture(editor, os.path.join(work, "editor.ppm"), env)
    print(f"editor window {picture.shape[1]}x{picture.shape[0]}")
    if (picture.shape[1], picture.shape[0]) != EDITOR_SIZE:
        return [f"the editor's window is {picture.shape[1]}x{picture.shape[0]}, not {EDITOR_SIZE[0]}x{EDITOR_SIZE[1]}"]
    return hostlib.editor_picture_failures(picture, source_dir, work)


def qtractor_environment(base, plugin_format, build_dir, seq_standin, work):
    home = fresh_home(work)
    env = dict(base, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"), LD_PRELOAD=seq_standin)
    # Qtractor finds the plug-in where it is built, and no other.
    if plugin_format == "clap":
        env["CLAP_PATH"] = os.path.dirname(hostlib.clap_plugin(build_dir))
    else:
        env.update(hostlib.atom_logging_bundle(build_dir, os.path.join(work, "lv2"), atom_log_path(work)))
    return env


def atom_log_path(work):
    return os.path.join(work, "atoms.log")


def answer_failures(work):
    """What the LV2 answered Qtractor's patch:Get with."""
    answers = hostlib.answers_to_get(hostlib.atom_log(atom_log_path(work)))
    if answers is None:
        return ["Qtractor asked the LV2 for no values (no patch:Get in the log)"]
    print(f"Qtractor asked for every value; the LV2 answered with {len(answers)}")
    failures = [f"the LV2 did not answer Qtractor's patch:Get with {key}" for key in hostlib.PARAMETERS if key not in answers]
    failures += [f"the LV2 answered Qtractor's patch:Get with {key} = {answers[key]}, the session holds {value}"
                 for key, value in SETTINGS.items() if key in answers and abs(answers[key] - value) > 1e-4]
    return failures


def fresh_home(work):
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    return home


def stop(process):
    """Qtractor does not end on SIGTERM, and the test has nothing to save."""
    if process.poll() is None:
        process.send_signal(signal.SIGKILL)
    process.wait()


# ---------------------------------------------------------------------------------------------
# The recording

def aligned_recording(recorded_path, reference_path, out_path):
    """The part of the recording that lines up with the reference (the recording starts at no
    particular point of the transport); None when it holds less than the reference."""
    recorded, _ = sf.read(recorded_path, always_2d=True, dtype="float64")
    reference, _ = sf.read(reference_path, always_2d=True, dtype="float64")
    a, b = recorded.sum(axis=1), reference.sum(axis=1)
    size = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    correlation = np.fft.irfft(np.fft.rfft(a, size) * np.conj(np.fft.rfft(b, size)), size)
    lag = int(np.argmax(correlation[:len(a)]))
    print(f"the material starts {lag} samples into the recording")
    if lag + len(reference) > len(recorded):
        return None
    sf.write(out_path, recorded[lag:lag + len(reference)], hostlib.RATE, subtype="FLOAT")
    return out_path


def material(work_root, work):
    """The drum loop after its silence, and a silent tail."""
    data, rate = sf.read(hostlib.excerpt(work_root, "drums", MATERIAL_SECONDS), always_2d=True, dtype="float32")
    path = os.path.join(work, "material.wav")
    sf.write(path, np.concatenate([data, np.zeros((int(TAIL_SECONDS * rate), 2), np.float32)]), rate, subtype="FLOAT")
    return path


def render_reference(build_dir, source, work):
    out = os.path.join(work, "renderer.wav")
    hostlib.run([hostlib.renderer(build_dir), source, "-o", out, "--format", "float32", "--block", str(PERIOD),
                 *[a for key, value in SETTINGS.items() for a in ("--set", f"{key}={value}")]])
    return out


def play_and_record(server, work, seconds):
    recording = os.path.join(work, "recorded.wav")
    recorder = server.record(MASTER_OUTPUTS, recording, seconds)
    if not recorder:
        return None
    server.start_transport()
    try:
        output, _ = recorder.communicate(timeout=seconds + 30)
    except subprocess.TimeoutExpired:
        recorder.kill()
        output, _ = recorder.communicate()
        print(output)
        return None
    server.stop_transport()
    return recording if recorder.returncode == 0 else None


# ---------------------------------------------------------------------------------------------

def main():
    parser = hostlib.argument_parser()
    parser.add_argument("--format", choices=["clap", "lv2"], required=True)
    parser.add_argument("--seq-standin", required=True, help="the ALSA sequencer stand-in library")
    args = parser.parse_args()

    work = os.path.join(args.work, "qtractor-" + args.format)
    os.makedirs(work, exist_ok=True)
    source = material(args.work, work)
    reference = render_reference(args.build_dir, source, work)
    session = write_session(os.path.join(work, "tollovane.qtr"), args.format, args.build_dir, source, SETTINGS)

    failures = []
    with jackhost.JackServer(SERVER_NAME, hostlib.RATE, PERIOD, os.path.join(work, "jackd.log")) as server:
        env = qtractor_environment(server.environment(), args.format, args.build_dir, args.seq_standin, work)
        log = open(os.path.join(work, "qtractor.log"), "w")
        qtractor = subprocess.Popen(["qtractor", session], stdout=log, stderr=subprocess.STDOUT, env=env,
                                    preexec_fn=jackhost.ending_with_this_process(signal.SIGKILL))
        try:
            failures = run_session(server, qtractor, env, work, args.source_dir, source, reference)
            if args.format == "lv2":
                failures += answer_failures(work)
        finally:
            alive = qtractor.poll() is None
            # The server first: it tells Qtractor it is going and ends at once, where a server whose
            # client was killed waits for it, cycle after cycle, until the client timeout.
            server.stop()
            stop(qtractor)
            log.close()
        if not alive:
            failures.append(f"Qtractor ended ({qtractor.returncode}) before the test was over")
    if failures:
        print(open(os.path.join(work, "qtractor.log")).read()[-3000:])
        sys.exit("\n".join(failures))


def run_session(server, qtractor, env, work, source_dir, source, reference):
    main_window = wait_for_window(r"tollovane\.qtr", env, STARTUP_SECONDS, qtractor)
    if not main_window or not server.wait_for_ports(MASTER_OUTPUTS, STARTUP_SECONDS):
        return ["Qtractor did not open the session"]
    print("Qtractor opened the session")

    editor, failure = open_editor(main_window, env, work, qtractor)
    if failure:
        return [failure]
    failures = editor_failures(editor, env, work, source_dir)

    seconds = sf.info(source).duration + RECORD_MARGIN_SECONDS
    recording = play_and_record(server, work, seconds)
    if qtractor.poll() is not None:
        return failures
    if not recording:
        return failures + ["jack_rec recorded nothing"]
    aligned = aligned_recording(recording, reference, os.path.join(work, "qtractor.wav"))
    if not aligned:
        return failures + ["the recording ends before the material does"]
    return failures + hostlib.compare(reference, aligned, *TOLERANCE, label="qtractor")


if __name__ == "__main__":
    main()
