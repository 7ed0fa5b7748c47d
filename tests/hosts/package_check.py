#!/usr/bin/python3
"""The Debian package as a user gets it.

- "cpack -G DEB" in the build folder makes tollovane_<version>_<arch>.deb, its dependencies worked
  out by dpkg-shlibdeps, with lintian reporting neither errors nor warnings.
- It holds the LV2 and VST3 bundles where hosts look (and the CLAP, where the build has one), the
  factory presets as VST3 preset files where VST3 hosts look for them, the standalone application
  and the renderer in /usr/bin, the desktop entry, the icon, the manual pages and the licences.
- Unpacked into a temporary root, its LV2 bundle loads and plays in lv2proc exactly as the build's
  bundle does, its CLAP in clapproc exactly as the build's CLAP does, its renderer renders, and
  Ardour lists its nine VST3 presets from its /usr/share (shown there for Ardour's run alone, see
  vst3_presets.py).

usage: package_check.py --build-dir DIR --source-dir DIR --work DIR (after host_equivalence.py --prepare)
"""
import filecmp
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "hosting"))
import hostlib  # noqa: E402
import vst3_presets  # noqa: E402

CLAP_FILE = "usr/lib/clap/Tollovane.clap"
VST3_PRESETS = os.path.join("usr", "share", "vst3", "presets", vst3_presets.VENDOR_FOLDER)
EXPECTED_FILES = [
    "usr/lib/lv2/Tollovane.lv2/manifest.ttl",
    "usr/lib/lv2/Tollovane.lv2/presets.ttl",
    "usr/lib/lv2/Tollovane.lv2/libTollovane.so",
    "usr/lib/vst3/Tollovane.vst3/Contents/x86_64-linux/Tollovane.so",
    "usr/bin/tollovane",
    "usr/bin/tollovane-render",
    "usr/share/applications/tollovane.desktop",
    "usr/share/icons/hicolor/256x256/apps/tollovane.png",
    "usr/share/man/man1/tollovane.1.gz",
    "usr/share/man/man1/tollovane-render.1.gz",
    "usr/share/doc/tollovane/copyright",
    "usr/share/doc/tollovane/changelog.gz",
    "usr/share/doc/tollovane/fonts/Roboto-LICENSE.txt",
    "usr/share/doc/tollovane/fonts/RopaSans-OFL.txt",
] + [os.path.join(VST3_PRESETS, name + ".vstpreset") for name in hostlib.FACTORY_PRESETS]
# Computed by dpkg-shlibdeps from what the binaries link, not written by hand.
EXPECTED_DEPENDENCIES = ["libc6", "libstdc++6", "libebur128-1", "libfreetype6", "libasound2"]


def make_package(build_dir, out):
    hostlib.run(["cmake", "--build", build_dir, "--target", "tollovane-package-docs"])
    subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build_dir, check=True, capture_output=True)
    packages = glob.glob(os.path.join(out, "tollovane_*.deb"))
    if len(packages) != 1:
        sys.exit(f"cpack made {packages}, not one tollovane_*.deb")
    return packages[0]


def check_contents(package, root, with_clap):
    expected = EXPECTED_FILES + ([CLAP_FILE] if with_clap else [])
    failures = [f"the package lacks /{path}" for path in expected if not os.path.isfile(os.path.join(root, path))]
    depends = hostlib.run(["dpkg-deb", "-f", package, "Depends"])
    print(f"Depends: {depends.strip()}")
    names = [entry.strip().split()[0] for entry in depends.split(",")]
    failures += [f"the package does not depend on {name}" for name in EXPECTED_DEPENDENCIES if name not in names]
    return failures


def check_lintian(package):
    if shutil.which("lintian") is None:
        print("lintian is not installed: not checked")
        return []
    result = subprocess.run(["lintian", "--suppress-tags", "running-with-root-privileges", package],
                            capture_output=True, text=True)
    report = [line for line in (result.stdout + result.stderr).splitlines() if line[:2] in ("E:", "W:")]
    print("lintian: " + ("no errors or warnings" if not report else "\n".join(report)))
    return [f"lintian: {line}" for line in report]


def played_by(work, lv2_path, source, out):
    env = dict(os.environ, LV2_PATH=lv2_path)
    hostlib.run([hostlib.lv2proc(work), "-p", "ratio=10", "-p", "harm=60", "-i", source, "-o", out,
                 hostlib.LV2_URI], env)
    # The samples only: libsndfile stamps a float file's header with the time it was written.
    return sf.read(out, dtype="float32")[0]


def check_lv2(args, root, out):
    source = hostlib.excerpt(args.work, "drums", 3.0)
    packaged = played_by(args.work, os.path.join(root, "usr", "lib", "lv2"), source, os.path.join(out, "packaged.wav"))
    built = played_by(args.work, hostlib.lv2_path(args.build_dir), source, os.path.join(out, "built.wav"))
    if not numpy.array_equal(packaged, built):
        return ["the packaged LV2 bundle plays differently from the build's"]
    print("the packaged LV2 bundle plays exactly as the build's")
    return []


def clap_played_by(args, plugin, source, out):
    hostlib.run([hostlib.clapproc(args.build_dir), "-v", "Ratio=ALL IN", "-v", "Harm=60", "-i", source, "-o", out, plugin])
    return sf.read(out, dtype="float32")[0]


def check_clap(args, root, out):
    source = hostlib.excerpt(args.work, "drums", 3.0)
    packaged = clap_played_by(args, os.path.join(root, CLAP_FILE), source, os.path.join(out, "packaged-clap.wav"))
    built = clap_played_by(args, hostlib.clap_plugin(args.build_dir), source, os.path.join(out, "built-clap.wav"))
    if not numpy.array_equal(packaged, built):
        return ["the packaged CLAP plays differently from the build's"]
    print("the packaged CLAP plays exactly as the build's")
    return []


def check_vst3_presets(args, root, out):
    failures = []
    for name, built in vst3_presets.preset_files(args.build_dir).items():
        packaged = os.path.join(root, VST3_PRESETS, name + ".vstpreset")
        if os.path.isfile(packaged) and not filecmp.cmp(built, packaged, shallow=False):
            failures.append(f"the packaged \"{name}\" preset file differs from the build's")
    home = os.path.join(out, "home")
    os.makedirs(home)
    listed = vst3_presets.ardour_presets(args.build_dir, out, home, [(os.path.join(root, "usr", "share"), "/usr/share")])
    return failures + vst3_presets.listing_failures(listed, False, "the package's /usr/share")


def check_renderer(root, out):
    output = os.path.join(out, "demo.wav")
    report = hostlib.run([os.path.join(root, "usr", "bin", "tollovane-render"), "-o", output, "--demo-seconds", "2",
                          "--json"])
    summary = json.loads(report)
    if not os.path.isfile(output) or summary["output"]["truePeakDbtp"] > -0.5:
        return [f"the packaged renderer's demo: {report}"]
    print(f"the packaged renderer rendered the demo: output at {summary['output']['integratedLufs']:.1f} LUFS")
    return []


def main():
    args = hostlib.argument_parser().parse_args()

    with tempfile.TemporaryDirectory() as out:
        package = make_package(args.build_dir, out)
        print(f"made {os.path.basename(package)}")
        root = os.path.join(out, "root")
        hostlib.run(["dpkg-deb", "-x", package, root])
        with_clap = os.path.isfile(hostlib.clap_plugin(args.build_dir))
        failures = check_contents(package, root, with_clap) + check_lintian(package)
        failures += check_lv2(args, root, out) + check_renderer(root, out) + check_vst3_presets(args, root, out)
        if with_clap:
            failures += check_clap(args, root, out)

    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
