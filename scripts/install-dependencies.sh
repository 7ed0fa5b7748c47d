#!/usr/bin/env bash
# Installs the Debian packages Tollovane needs. Safe to run again: apt-get skips what is already
# installed.
#   scripts/install-dependencies.sh build   what building the plug-in, the renderer and the Debian
#                                           package needs (command one)
#   scripts/install-dependencies.sh         that and everything the tests, benchmarks, sanitizers,
#                                           fuzzers, host checks and validators use (command two)
set -euo pipefail

packages=(
    # compiler and build system; dpkg-dev and file make the Debian package
    g++ cmake ninja-build pkg-config dpkg-dev file
    # a compiler cache, so rebuilds and fresh clones compile only what changed
    ccache
    # JUCE and the system libraries its modules build against
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    # the JACK headers: the standalone application opens libjack when it runs
    libjack-jackd2-dev
    # the renderer's loudness and true-peak meter
    libebur128-dev
)

if [ "${1:-}" != build ]; then
    packages+=(
        # tests, benchmarks, sanitizers and fuzzing
        libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libfuzzer-14-dev
        # checking the installed LV2 bundle and the Debian package
        lilv-utils lintian
        # the host tests: an offline LV2 host, a real DAW, real test material and independent meters
        liblilv-dev libsndfile1-dev lv2-dev ardour
        hydrogen-drumkits fluidsynth fluid-soundfont-gm sox ffmpeg
        python3 python3-numpy python3-soundfile
        # a JACK server with its dummy driver, for the standalone application, Qtractor and jalv
        # (jackd2 brings jack_rec and jack_wait); Qtractor and jalv, the hosts the LV2's generic
        # controls and the CLAP are checked in
        jackd2 qtractor jalv
        # the editor in real windows on a virtual screen: tests, the sanitizer check, screenshots
        xvfb xauth xdotool imagemagick
        # the peers the benchmark script times next to the plug-in
        lsp-plugins-lv2 x42-plugins
        # the LV2 bundle's Turtle read as validators read it: sordi, and sord_validate for
        # lv2_validate (lv2-dev)
        sordi
        # pluginval, which scripts/run-validators.sh builds from its sources: its LADSPA host
        # needs ladspa.h
        ladspa-sdk
    )
fi

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All the packages needed are installed."
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
sudo_if_needed apt-get update -q
sudo_if_needed apt-get install -y -q --no-install-recommends "${missing[@]}"
