#!/usr/bin/python3
"""The standalone application on a real JACK server: jackd with its dummy driver, under a server
name of its own, and the application on a virtual display.

- The application's settings file (~/.config/Tollovane.settings, as JUCE's standalone keeps it)
  selects JACK, leaves the input unmuted and holds a factory preset; started, the application opens
  as the JACK client "Tollovane" with two inputs and two outputs, connected to the server's
  system ports.
- jackplayrec (tools/hosting) plays the material into its inputs and records its outputs, frame
  for frame. Shifted by the latency the renderer reports for the same settings, the recording is
  the renderer's output at the JACK period as its block size, bit for bit: JACK hands the
  application whole periods, and the recording starts on a period's first frame, so the plug-in
  sees the same blocks as the renderer's. (The renderer at 256, 480 or 1024-sample blocks differs
  from it by rounding: at most 1.3e-5, 126 dB below the signal.)
- Stopped as a terminal stops it (Ctrl+C), the application writes its device settings back; a
  second run finds them, opens JACK again and plays as the first did.
- JUCE opens libjack when the application runs: neither the application nor the plug-ins link it
  (readelf -d), so none of them needs JACK installed.

The dummy driver keeps time by the clock, and on a loaded machine reports the cycles it starts late
as xruns; in synchronous mode every client still runs in every cycle, in order, so no audio is lost.

usage: standalone_jack.py --build-dir DIR --source-dir DIR --work DIR (after host_equivalence.py
       --prepare; needs an X display, see scripts/run-with-xvfb.sh)
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402
import jackhost  # noqa: E402

PRESET = "Mix Glue + Excite"
PERIOD = 512
CLIENT = "Tollovane"
PORTS = [f"{CLIENT}:in_1", f"{CLIENT}:in_2", f"{CLIENT}:out_1", f"{CLIENT}:out_2"]
MATERIAL_SECONDS = 4.0
# Recorded after the material: more than the plug-in's latency at 48 kHz.
TAIL_FRAMES = 4096
START_TIMEOUT = 30
STOP_TIMEOUT = 20
EXACT = (0.0, None)


def jack_tool(env, *command):
    return hostlib.run(list(command), env, timeout=60)


def build_client(work):
    program = os.path.join(work, "jackplayrec")
    hostlib.run(["gcc", "-std=c11", "-O2", "-Wall", "-o", program, os.path.join(HERE, "..", "..", "tools", "hosting",
                                                                              "jackplayrec.c"),
                 *subprocess.run(["pkg-config", "--cflags", "--libs", "jack", "sndfile"], capture_output=True, text=True,
                                 check=True).stdout.split()])
    return program


def settings_path(home):
    return os.path.join(home, ".config", "Tollovane.settings")


def write_first_settings(home, source_dir):
    """What a user sets in the application's Audio/MIDI settings before the first run: JACK, the
    server's system ports, the input not muted; and the preset loaded."""
    with open(os.path.join(source_dir, "source", "presets", PRESET + ".tollovane"), encoding="utf-8") as preset:
        state = hostlib.juce_base64_encode(hostlib.make_blob(preset.read()))
    root = ElementTree.Element("PROPERTIES")
    audio = ElementTree.SubElement(root, "VALUE", name="audioSetup")
    ElementTree.SubElement(audio, "DEVICESETUP", deviceType="JACK", audioOutputDeviceName="system",
                           audioInputDeviceName="system")
    ElementTree.SubElement(root, "VALUE", name="shouldMuteInput", val="0")
    ElementTree.SubElement(root, "VALUE", name="filterState", val=state)
    os.makedirs(os.path.dirname(settings_path(home)))
    ElementTree.ElementTree(root).write(settings_path(home), encoding="UTF-8", xml_declaration=True)


def device_setup(home):
    """The device settings the application saved, as attributes."""
    root = ElementTree.parse(settings_path(home)).getroot()
    value = next((v for v in root.iter("VALUE") if v.get("name") == "audioSetup"), None)
    setup = value.find("DEVICESETUP") if value is not None else None
    return dict(setup.attrib) if setup is not None else {}


def connections(env):
    """Each of the application's ports with the ports connected to it."""
    listing = jack_tool(env, "jack_lsp", "--connections")
    found, port = {}, None
    for line in listing.splitlines():
        if not line.startswith(" "):
            port = line.strip()
            found[port] = []
        elif port:
            found[port].append(line.strip())
    return {p: c for p, c in found.items() if p.startswith(CLIENT + ":")}


def wait_for_ports(env, application):
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        if application.poll() is not None:
            sys.exit(f"the application ended ({application.returncode}) before it opened as a JACK client")
        ports = connections(env)
        if ports and all(ports.get(p) for p in PORTS):
            if sorted(ports) != PORTS:
                sys.exit(f"{CLIENT} opened with the ports {sorted(ports)}, not {PORTS}")
            return ports
        time.sleep(0.2)
    sys.exit(f"no JACK client {CLIENT} with connected ports {PORTS} after {START_TIMEOUT} s; it has {connections(env)}")


def stop(application):
    application.send_signal(signal.SIGINT)
    try:
        return application.wait(timeout=STOP_TIMEOUT)
    except subprocess.TimeoutExpired:
        application.kill()
        application.wait()
        sys.exit(f"the application did not stop within {STOP_TIMEOUT} s of Ctrl+C")


def run_application(args, env, client, source, reference, latency, out, label):
    """Starts the application, plays the source through it, stops it; returns the failures."""
    standalone = os.path.join(args.build_dir, "Tollovane_artefacts", "Release", "Standalone", "Tollovane")
    with open(out + ".log", "w") as log:
        application = subprocess.Popen([standalone], env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            ports = wait_for_ports(env, application)
            print(f"{label}: {CLIENT} opened with " + ", ".join(f"{p} ({', '.join(c)})" for p, c in sorted(ports.items())))
            report = json.loads(jack_tool(env, client, "-i", source, "-o", out + ".recorded.wav", "-c", CLIENT,
                                          "-t", str(TAIL_FRAMES)))
        finally:
            ended = stop(application)
    print(f"{label}: played {report['played']} frames at {report['rate']} Hz in periods of {report['period']}, "
          f"{report['xruns']} late cycles (xruns); the application ended with {ended}")

    failures = [] if ended == 0 else [f"{label}: the application ended with {ended} after Ctrl+C"]
    if report["period"] != PERIOD or report["rate"] != hostlib.RATE:
        failures.append(f"{label}: the server runs {report['period']} frames at {report['rate']} Hz")
    recorded, rate = sf.read(out + ".recorded.wav", always_2d=True, dtype="float32")
    sf.write(out, recorded[latency:latency + report["played"]], rate, subtype="FLOAT")
    return failures + [f"{label}: {f}" for f in hostlib.compare(reference, out, *EXACT, label)]


def linking_failures(build_dir):
    artefacts = os.path.join(build_dir, "Tollovane_artefacts", "Release")
    binaries = [os.path.join(artefacts, "Standalone", "Tollovane"),
                os.path.join(artefacts, "VST3", "Tollovane.vst3", "Contents", "x86_64-linux", "Tollovane.so"),
                os.path.join(artefacts, "LV2", "Tollovane.lv2", "libTollovane.so")]
    if os.path.isfile(hostlib.clap_plugin(build_dir)):
        binaries.append(hostlib.clap_plugin(build_dir))
    failures = [f"{binary} links libjack" for binary in binaries if "libjack" in hostlib.run(["readelf", "-d", binary])]
    print(f"none of {len(binaries)} binaries links libjack" if not failures else "\n".join(failures))
    return failures


def main():
    args = hostlib.argument_parser().parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="standalone-jack-", dir=args.work)
    client = build_client(work)
    source = hostlib.excerpt(args.work, "drums", MATERIAL_SECONDS)

    reference = os.path.join(work, "renderer.wav")
    summary = json.loads(hostlib.run([hostlib.renderer(args.build_dir), source, "-o", reference, "--format", "float32",
                                      "--block", str(PERIOD), "--preset", PRESET, "--json"]))
    latency = summary["latencySamples"]
    print(f"the renderer reports a latency of {latency} samples for \"{PRESET}\"")

    home = os.path.join(work, "home")
    write_first_settings(home, args.source_dir)
    # A server of this test's own, which no other test's server or client meets.
    server = jackhost.JackServer("tollovane-standalone", hostlib.RATE, PERIOD, os.path.join(work, "jackd.log"))
    env = server.environment(dict(os.environ, HOME=home, JACK_NO_AUDIO_RESERVATION="1"))

    failures = linking_failures(args.build_dir)
    with server:
        failures += run_application(args, env, client, source, reference, latency, os.path.join(work, "first.wav"),
                                   "first run")
        saved = device_setup(home)
        print(f"saved device settings: {saved}")
        if saved.get("deviceType") != "JACK":
            failures.append(f"the application saved the device settings {saved}, not JACK")
        failures += run_application(args, env, client, source, reference, latency, os.path.join(work, "second.wav"),
                                    "second run")
        if device_setup(home) != saved:
            failures.append(f"the second run saved {device_setup(home)}, not the first run's {saved}")

    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
