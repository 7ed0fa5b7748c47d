#!/usr/bin/python3
"""The LV2 in jalv's generic controls (jalv.gtk3 -g), on a JACK server of the test's own.

jalv loads a factory preset into the plug-in and, as its controls open, asks for every value
(patch:Get). The plug-in must answer with all twelve, as the preset set them: jalv's controls show
what the plug-in answers. The messages are logged by lv2atomlog (tools/hosting/lv2atomlog.c), which
stands in front of the plug-in's binary. jalv runs on the X display the test runs with
(scripts/run-with-xvfb.sh gives it a virtual one).

usage: jalv_host.py --build-dir DIR --source-dir DIR --work DIR (after host_equivalence.py --prepare)
"""
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402
import jackhost  # noqa: E402

SERVER_NAME = "tollovane-jalv"
PERIOD = 512
PRESET = "Drum Room"
# jalv asks once its controls are up; on a busy machine that takes a few seconds.
ANSWER_SECONDS = 60
# Announced values are the plug-in's 32-bit floats.
VALUE_TOLERANCE = 1e-4
PRESET_LINE = re.compile(r'^preset (\S+) "(.*)"$', re.M)


def preset_uri(work_root, env):
    """The preset's URI, as lilv lists it (lv2proc -L)."""
    listing = hostlib.run([hostlib.lv2proc(work_root), "-L", hostlib.LV2_URI], env)
    return next(uri for uri, label in PRESET_LINE.findall(listing) if label == PRESET)


def wait_for_answers(log_path, jalv):
    deadline = time.monotonic() + ANSWER_SECONDS
    while time.monotonic() < deadline and jalv.poll() is None:
        answers = hostlib.answers_to_get(hostlib.atom_log(log_path))
        if answers is not None and len(answers) >= len(hostlib.PARAMETERS):
            return answers
        time.sleep(0.5)
    return hostlib.answers_to_get(hostlib.atom_log(log_path))


def main():
    args = hostlib.argument_parser().parse_args()
    work = os.path.join(args.work, "jalv")
    os.makedirs(work, exist_ok=True)
    log_path = os.path.join(work, "atoms.log")
    home, scratch = os.path.join(work, "home"), os.path.join(work, "tmp")
    os.makedirs(home, exist_ok=True)
    os.makedirs(scratch, exist_ok=True)

    with jackhost.JackServer(SERVER_NAME, hostlib.RATE, PERIOD, os.path.join(work, "jackd.log")) as server:
        # jalv makes a folder of its own in TMPDIR, which stays when it is killed.
        env = dict(server.environment(), HOME=home, TMPDIR=scratch,
                   **hostlib.atom_logging_bundle(args.build_dir, os.path.join(work, "lv2"), log_path))
        preset = preset_uri(args.work, env)
        with open(os.path.join(work, "jalv.log"), "w") as log:
            jalv = subprocess.Popen(["jalv.gtk3", "-g", "--preset", preset, hostlib.LV2_URI], stdout=log,
                                    stderr=subprocess.STDOUT, env=env,
                                    preexec_fn=jackhost.ending_with_this_process(signal.SIGKILL))
            try:
                answers = wait_for_answers(log_path, jalv)
                alive = jalv.poll() is None
            finally:
                server.stop()
                if jalv.poll() is None:
                    jalv.kill()
                jalv.wait()

    failures = [] if alive else [f"jalv ended ({jalv.returncode})"]
    if answers is None:
        failures.append("jalv asked the plug-in for no values (no patch:Get in the log)")
    else:
        print(f"jalv asked for every value; the plug-in answered with {len(answers)}")
        for key, value in sorted(hostlib.preset_values(args.source_dir, PRESET).items()):
            if key not in answers:
                failures.append(f"{key} was not answered")
            elif abs(answers[key] - value) > VALUE_TOLERANCE * max(1.0, abs(value)):
                failures.append(f"{key} answered as {answers[key]}, the preset holds {value}")
    if failures:
        print(open(os.path.join(work, "jalv.log")).read()[-2000:])
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
