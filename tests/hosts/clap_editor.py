#!/usr/bin/python3
"""The CLAP's editor embedded in a host's X11 window, through clapproc (our offline CLAP host), on
the X display the test runs with (scripts/run-with-xvfb.sh gives it a virtual one).

The plug-in offers an embedded X11 editor of the editor's fixed size, puts its window inside the
host's, runs on the host's timers without an X error, and draws the editor: most of the host's
window shows the editor's background picture, and none of it the wrapper's red backdrop, which
shows where the editor does not cover it.

usage: clap_editor.py --build-dir DIR --source-dir DIR --work DIR
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# What the host tests share with the benchmarks: the material, the offline hosts and headless Ardour.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402

EDITOR_SIZE = (1408, 304)
SECONDS_OPEN = 2.0

EDITOR = re.compile(r"^editor\s+(\d+)x(\d+), .*embedded: (\d+) child", re.M)
DISPATCH = re.compile(r"^dispatch\s+(\d+) timer calls, (\d+) file descriptors, \d+ resize requests, (\d+) X errors", re.M)


def main():
    args = hostlib.argument_parser().parse_args()
    work = os.path.join(args.work, "clap-editor")
    os.makedirs(work, exist_ok=True)
    shown = os.path.join(work, "editor.ppm")

    report = hostlib.run([hostlib.clapproc(args.build_dir), "-G", str(SECONDS_OPEN), "-P", shown,
                          hostlib.clap_plugin(args.build_dir)])
    print(report.strip())
    editor, dispatch = EDITOR.search(report), DISPATCH.search(report)
    if not editor or not dispatch:
        sys.exit("clapproc did not report the editor")

    failures = []
    if (int(editor.group(1)), int(editor.group(2))) != EDITOR_SIZE:
        failures.append(f"the editor is {editor.group(1)}x{editor.group(2)}, not {EDITOR_SIZE[0]}x{EDITOR_SIZE[1]}")
    if int(editor.group(3)) != 1:
        failures.append(f"the host's window holds {editor.group(3)} windows, not the editor's one")
    if int(dispatch.group(1)) == 0:
        failures.append("the plug-in registered no timer for the host to run its editor on")
    if int(dispatch.group(3)) != 0:
        failures.append(f"{dispatch.group(3)} X errors")

    failures += hostlib.editor_picture_failures(hostlib.read_ppm(shown), args.source_dir, work)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
